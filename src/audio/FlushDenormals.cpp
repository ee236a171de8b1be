/*
 * Sets the floating-point control bits that make the processor treat denormals as zero, and
 * reports whether they are set. The register belongs to the calling thread, so each thread that
 * wants the mode must call the setter itself. On architectures other than x86 and ARM the setter
 * does nothing and the query returns false.
 */
#include "audio/FlushDenormals.h"

#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace audio {
namespace {
#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned kFtzDaz = 0x8040;  // MXCSR bits 15 (FTZ) and 6 (DAZ)
#elif defined(__arm__)
constexpr uint32_t kFz = 1u << 24;  // FPSCR.FZ
#elif defined(__aarch64__)
constexpr uint64_t kFz = 1u << 24;  // FPCR.FZ
#endif
}  // namespace

void flushDenormalsOnThisThread() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | kFtzDaz);
#elif defined(__arm__)
  uint32_t fpscr;
  __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
  fpscr |= kFz;
  __asm__ volatile("vmsr fpscr, %0" : : "r"(fpscr));
#elif defined(__aarch64__)
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= kFz;
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}

bool denormalsFlushedOnThisThread() {
#if defined(__x86_64__) || defined(__i386__)
  // Compares with the full mask because one of the two bits alone does not count.
  return (_mm_getcsr() & kFtzDaz) == kFtzDaz;
#elif defined(__arm__)
  uint32_t fpscr;
  __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
  return (fpscr & kFz) != 0;
#elif defined(__aarch64__)
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return (fpcr & kFz) != 0;
#else
  return false;
#endif
}

}  // namespace audio
