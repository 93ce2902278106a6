// Counts the heap allocations of the whole test program: the global operator
// new is replaced in allocation_counter.cpp.
#pragma once

#include <cstddef>

// Allocations made so far, on any thread.
std::size_t allocationCount();
