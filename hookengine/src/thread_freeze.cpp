/*
 * Stops the process's other threads, lets a callback shift their instruction pointers, and starts
 * them again. freeze_threads collects the ids first and only then suspends, leaving an open handle
 * per stopped thread; move_thread_ips works through those handles, and thaw_threads closes them. A
 * null handle marks a thread that was not stopped, and the later steps skip it. Between freeze and
 * thaw the caller and its callback must stay off the process heap, whose lock a stopped thread may
 * hold.
 */
#include "thread_freeze.h"

#include <cstddef>

#include <tlhelp32.h>

namespace hookengine {

namespace {

constexpr DWORD thread_access = THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT;

// Ids of the process's other threads, in a heap array the caller frees.
void list_other_threads(FrozenThreads& frozen)
{
    // A thread snapshot covers the whole system whatever process id is given, hence the owner
    // check in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    DWORD capacity = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.dwSize < offsetof(THREADENTRY32, th32OwnerProcessID) + sizeof entry.th32OwnerProcessID ||
            entry.th32OwnerProcessID != process || entry.th32ThreadID == self) {
            // Thread32Next may shrink dwSize to what it filled in, so it is restored before the
            // next call.
            entry.dwSize = sizeof entry;
            continue;
        }
        // Room doubles from 64, so the 65th thread grows the array to 128. A failed HeapReAlloc
        // leaves the old block valid, and the list so far stays usable.
        if (frozen.count == capacity) {
            DWORD grown = capacity == 0 ? 64 : capacity * 2;
            HANDLE heap = GetProcessHeap();
            void* memory = frozen.threads == nullptr
                               ? HeapAlloc(heap, 0, grown * sizeof(FrozenThread))
                               : HeapReAlloc(heap, 0, frozen.threads, grown * sizeof(FrozenThread));
            if (memory == nullptr)
                break;  // freeze what fits: better than none
            frozen.threads = static_cast<FrozenThread*>(memory);
            capacity = grown;
        }
        frozen.threads[frozen.count++] = {entry.th32ThreadID, nullptr};
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
}

}  // namespace

void freeze_threads(FrozenThreads& frozen)
{
    frozen = {};
    list_other_threads(frozen);
    for (DWORD i = 0; i < frozen.count; ++i) {
        FrozenThread& thread = frozen.threads[i];
        HANDLE handle = OpenThread(thread_access, FALSE, thread.id);
        if (handle == nullptr)
            continue;  // it ended since the snapshot
        if (SuspendThread(handle) == static_cast<DWORD>(-1)) {
            CloseHandle(handle);
            continue;
        }
        // Set only after a successful suspend, so thaw_threads resumes exactly the threads stopped
        // here.
        thread.handle = handle;
    }
    // SuspendThread returns before the thread has stopped; GetThreadContext
    // waits until it has, so no thread still runs once this returns.
    for (DWORD i = 0; i < frozen.count; ++i) {
        if (frozen.threads[i].handle == nullptr)
            continue;
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(frozen.threads[i].handle, &context);
    }
}

void move_thread_ips(const FrozenThreads& frozen, MoveIp move, const void* context)
{
    for (DWORD i = 0; i < frozen.count; ++i) {
        HANDLE handle = frozen.threads[i].handle;
        if (handle == nullptr)
            continue;
        CONTEXT context_record = {};
        // Only the control registers are read and written back; the thread's other registers stay
        // as they were.
        context_record.ContextFlags = CONTEXT_CONTROL;
        if (!GetThreadContext(handle, &context_record))
            continue;
        uintptr_t ip = context_record.Eip;
        uintptr_t moved = move(ip, context);
        if (moved == ip)
            continue;
        context_record.Eip = static_cast<DWORD>(moved);
        SetThreadContext(handle, &context_record);
    }
}

void thaw_threads(FrozenThreads& frozen)
{
    for (DWORD i = 0; i < frozen.count; ++i) {
        HANDLE handle = frozen.threads[i].handle;
        if (handle == nullptr)
            continue;
        // All threads resume before HeapFree below, which could otherwise wait forever on a heap
        // lock held by a stopped thread.
        ResumeThread(handle);
        CloseHandle(handle);
    }
    if (frozen.threads != nullptr)
        HeapFree(GetProcessHeap(), 0, frozen.threads);
    frozen = {};
}

}  // namespace hookengine
