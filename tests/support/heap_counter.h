// Counts every heap allocation of the process, C and C++ alike: linking
// heap_counter.cpp in replaces the C allocator's entry points (operator new
// allocates through malloc too), so Xlib's and Mesa's allocations count as
// well as ours. In the sanitizer builds (TALO_SANITIZE, TALO_SANITIZE_THREADS)
// the tests get heap_counter_sanitizer.cpp instead, which counts nothing and
// skips every test of a binary that links it: the sanitizer's allocator owns
// malloc.
#pragma once

#include <cstddef>

// Allocations made so far, on any thread.
std::size_t heapAllocations();
