// heap_counter.cpp on Emscripten's allocators (dlmalloc, and emmalloc on a
// page), whose entry points are weak and so give way to the counting ones.
// They have the aligned allocation under another name than glibc's, and the page asks for the count through
// an exported function.
#include "heap_counter.h"

#include <emscripten.h>

extern "C" {

void* emscripten_builtin_memalign(std::size_t alignment, std::size_t size);

void* __libc_memalign(std::size_t alignment, std::size_t size) { return emscripten_builtin_memalign(alignment, size); }

EMSCRIPTEN_KEEPALIVE unsigned long taloHeapAllocations(void) { return heapAllocations(); }
}
