#include "support/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every plain form of operator new is replaced, the nothrow and aligned ones too, so that each
// block is taken with malloc (or aligned_alloc) and given back with free whichever form the
// caller uses (the sanitizers check the pairing). Without a sanitizer, malloc, calloc and
// realloc are replaced as well and forward to the C library's own allocator; under a sanitizer
// they are the sanitizer's, which must not be replaced, and only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ALLOC_COUNTER_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ALLOC_COUNTER_COUNTS_MALLOC 0
#endif
#endif
#if !defined(ALLOC_COUNTER_COUNTS_MALLOC) && defined(__GLIBC__)
#define ALLOC_COUNTER_COUNTS_MALLOC 1
#endif
#ifndef ALLOC_COUNTER_COUNTS_MALLOC
#define ALLOC_COUNTER_COUNTS_MALLOC 0
#endif

namespace {
std::atomic<std::size_t> g_allocations{0};

void Count() { g_allocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

#if ALLOC_COUNTER_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

namespace {
void* Allocate(std::size_t size) noexcept { return malloc(size ? size : 1); }  // counted there
}  // namespace
#else
namespace {
void* Allocate(std::size_t size) noexcept {
  Count();
  return std::malloc(size ? size : 1);
}
}  // namespace
#endif

namespace {
void* AllocateAligned(std::size_t size, std::align_val_t align) noexcept {
  const std::size_t uAlign = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment; it is not replaced, so count it here.
  Count();
  return std::aligned_alloc(uAlign, ((size ? size : 1) + uAlign - 1) / uAlign * uAlign);
}
}  // namespace

namespace test {
std::size_t HeapAllocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace test

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
