/*
 * Logs the failure before the message box, which blocks until dismissed.
 */
#include "plugin/errors.h"

#include "plugin/log.h"

void report_hook_failure(const std::runtime_error& error, HWND owner)
{
    debug_log(error.what());
    MessageBoxA(owner, error.what(), "Hooking failed", MB_OK);
}
