// Stopping the process's other threads while code is rewritten under them.
#pragma once

#include <cstdint>

#include <windows.h>

namespace hookengine {

struct FrozenThread {
    DWORD id;
    HANDLE handle;  // nullptr when the thread could not be opened or suspended
};

struct FrozenThreads {
    FrozenThread* threads = nullptr;
    DWORD count = 0;
};

// Suspends every other thread of the process. The list is allocated before
// the first thread stops: a stopped thread may hold the heap's lock.
void freeze_threads(FrozenThreads& frozen);

// Where a stopped thread at ip must continue; ip itself when it may stay.
using MoveIp = uintptr_t (*)(uintptr_t ip, const void* context);

// Applies move to every stopped thread's EIP.
void move_thread_ips(const FrozenThreads& frozen, MoveIp move, const void* context);

// Resumes the threads and frees the list.
void thaw_threads(FrozenThreads& frozen);

}  // namespace hookengine
