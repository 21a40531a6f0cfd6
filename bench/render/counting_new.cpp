// Every C++ allocation of the module that links this, counted. With
// WRAPARC_ALLOCATION_LOG each one also sends "[alloc] <bytes>" to the debugger
// output, so a host that records those lines can tell in which frame it
// happened. Nothing here allocates: the line is built on the stack.
#include <cstdlib>
#include <new>

#include <windows.h>

#include "counting_new.h"

namespace {

volatile LONG allocations = 0;

// The size is counted as requested, before any memory is taken, so a request that then fails still
// adds one.
void note(std::size_t size)
{
    // Threads can allocate at the same time, and a plain increment could lose counts.
    InterlockedIncrement(&allocations);
#ifdef WRAPARC_ALLOCATION_LOG
    char line[32] = "[alloc] ";
    // Eight characters of prefix, at most 15 digits and the terminator come to 24, within the 32
    // of line.
    char digits[16];
    int n = 0;
    // Digits come out lowest first: 120 is stored as 0, 2, 1 and the loop below copies it
    // backwards. Testing at the end lets a size of 0 still print one digit.
    do {
        digits[n++] = char('0' + size % 10);
        size /= 10;
    } while (size != 0 && n < 15);
    int at = 8;
    while (n > 0)
        line[at++] = digits[--n];
    line[at] = '\0';
    OutputDebugStringA(line);
#else
    (void)size;
#endif
}

void* allocate(std::size_t size)
{
    note(size);
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment)
{
    note(size);
    // Memory from _aligned_malloc must go back through _aligned_free, which is why the deletes
    // taking an align_val_t differ from the rest.
    void* p = _aligned_malloc(size == 0 ? 1 : size, static_cast<std::size_t>(alignment));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

long allocation_count()
{
    return allocations;
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Failure is reported as null here, so this cannot go through allocate, which throws.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    note(size);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    note(size);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
