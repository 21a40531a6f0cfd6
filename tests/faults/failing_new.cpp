// Every C++ allocation of the executable goes through here, so a test can
// make any one of them fail as a full heap would.
#include "failing_new.h"

#include <cstdlib>
#include <new>

#include <windows.h>

namespace {

volatile LONG countdown = 0;  // allocations until the failing one; 0 when disarmed
volatile LONG failed = 0;
volatile DWORD armed_thread = 0;  // only its allocations count: the test's helpers run on others

void* allocate(std::size_t size)
{
    if (countdown > 0 && GetCurrentThreadId() == armed_thread && InterlockedDecrement(&countdown) == 0) {
        failed = 1;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void fail_allocation(long n)
{
    if (n > 0)
        failed = 0;
    armed_thread = GetCurrentThreadId();
    countdown = n;
}

bool allocation_failed()
{
    return failed != 0;
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
