// Placeholder until the engine lands: every hook is refused.
#include "MinHook.h"
extern "C" {
// Start and stop report success, so a caller gets through its setup and meets the first refusal at
// MH_CreateHook.
MH_STATUS WINAPI MH_Initialize(VOID) { return MH_OK; }
MH_STATUS WINAPI MH_Uninitialize(VOID) { return MH_OK; }
// The out pointer is left unwritten, so the caller's variable keeps its earlier value.
MH_STATUS WINAPI MH_CreateHook(LPVOID, LPVOID, LPVOID *) { return MH_ERROR_UNSUPPORTED_FUNCTION; }
MH_STATUS WINAPI MH_RemoveHook(LPVOID) { return MH_ERROR_NOT_CREATED; }
MH_STATUS WINAPI MH_EnableHook(LPVOID) { return MH_ERROR_NOT_CREATED; }
MH_STATUS WINAPI MH_DisableHook(LPVOID) { return MH_ERROR_NOT_CREATED; }
const char *WINAPI MH_StatusToString(MH_STATUS) { return "MH_UNKNOWN"; }
}
