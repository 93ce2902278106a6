// Counts every heap allocation of a web build's program, C and C++ alike:
// linked in, it takes the C allocator's entry points from Emscripten's
// dlmalloc (weak there) and passes each call on; operator new allocates
// through malloc, and the JavaScript runtime's own allocations come through
// the same exported malloc. The page calls taloHeapAllocations.
#include <emscripten.h>

#include <cstddef>

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

namespace {
unsigned long allocations = 0;
}

void* malloc(std::size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    ++allocations;
    return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }

EMSCRIPTEN_KEEPALIVE unsigned long taloHeapAllocations(void) { return allocations; }

}
