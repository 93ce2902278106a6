// Counts every heap allocation of the process, C and C++ alike: linking
// heap_counter.cpp in replaces the C allocator's entry points (operator new
// allocates through malloc too), so Xlib's and Mesa's allocations count as
// well as ours.
#pragma once

#include <cstddef>

// Allocations made so far, on any thread.
std::size_t heapAllocations();
