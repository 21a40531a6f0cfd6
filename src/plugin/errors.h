// Hook installation reports failure by runtime_error; the routine that began
// the work catches it here, logs it and tells the user, then carries on.
#pragma once

#include <stdexcept>

#include <windows.h>

void report_hook_failure(const std::runtime_error& error, HWND owner);

// Runs the installations in f; the first failure skips the rest of f.
template <typename F>
void hook_scope(HWND owner, F&& f)
{
    try {
        f();
    } catch (const std::runtime_error& error) {
        report_hook_failure(error, owner);
    }
}
