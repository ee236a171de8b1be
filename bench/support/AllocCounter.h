#pragma once
#include <cstddef>

// Counts calls of the global operator new in this process, so a benchmark can show
// that a steady real-time path allocates nothing.
namespace bench {
std::size_t heapAllocations();
}
