// The DLL's entry and its two exports; everything else lives in the library.
#include <windows.h>

#include "entry/wraparc.h"
#include "MinHook.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    MH_Initialize();  // later calls answer "already initialised", which is harmless
    return TRUE;
}

extern "C" IPlugin* __cdecl RBR_CreatePlugin(IGame* game)
{
    return create_plugin(game);
}

extern "C" int64_t __cdecl Wraparc_Exec(uint64_t op, uint64_t value)
{
    return plugin_exec(op, value);
}
