#pragma once
#include <cstddef>

// Counts calls of the global operator new in a test process, so a test can show that a
// path allocates nothing once it runs in steady state.
namespace test {
std::size_t HeapAllocations();
}
