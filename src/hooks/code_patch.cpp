/*
 * Swaps a few bytes of machine code for others and back. arm copies the site, the expected and the
 * replacement bytes into the object, so the caller's buffers need not outlive the call. apply and
 * restore work from those copies and take turns through applied_: a second apply returns false,
 * and restore without an apply does nothing.
 */
#include "hooks/code_patch.h"

#include <cstring>

#include <windows.h>

#include "log/log.h"

namespace {

void flush(const void* site, std::size_t size)
{
    if (!FlushInstructionCache(GetCurrentProcess(), site, size))
        log_failed_win32_once("FlushInstructionCache", GetLastError());
}

}  // namespace

bool CodePatch::arm(uint8_t* site, const uint8_t* expected, const uint8_t* replacement, std::size_t size) noexcept
{
    // The size is bounded before memcmp and the copies below use it: 8 bytes fit, 9 are refused.
    if (site == nullptr || size == 0 || size > capacity || std::memcmp(site, expected, size) != 0)
        return false;
    site_ = site;
    size_ = size;
    std::memcpy(expected_, expected, size);
    std::memcpy(replacement_, replacement, size);
    return true;
}

bool CodePatch::apply() noexcept
{
    if (site_ == nullptr || applied_ || std::memcmp(site_, expected_, size_) != 0)
        return false;
    DWORD old = 0;
    if (!VirtualProtect(site_, size_, PAGE_EXECUTE_READWRITE, &old)) {
        log_failed_win32_once("VirtualProtect (engine patch)", GetLastError());
        return false;
    }
    // The pages stay writable until restore, which needs this value to put their protection back.
    old_protection_ = old;
    std::memcpy(site_, replacement_, size_);
    flush(site_, size_);
    applied_ = true;
    return true;
}

void CodePatch::restore() noexcept
{
    if (!applied_)
        return;
    std::memcpy(site_, expected_, size_);
    flush(site_, size_);
    DWORD ignored = 0;
    if (!VirtualProtect(site_, size_, old_protection_, &ignored))
        log_failed_win32_once("VirtualProtect (engine patch restored)", GetLastError());
    applied_ = false;
}
