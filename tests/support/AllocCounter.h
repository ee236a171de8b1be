#pragma once
#include <cstddef>

// Counts heap allocations in a test or benchmark process (every form of operator new, and,
// outside the sanitizer builds, malloc, calloc and realloc), so that a test can show that a
// path allocates nothing once it runs in steady state.
namespace test {
std::size_t HeapAllocations();
}
