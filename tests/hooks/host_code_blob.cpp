// Must be the first source of its executable: its .text then follows the C
// runtime's few kilobytes, and the block covers RVA 0x7E1E0.
#include "host_code.h"

#include <windows.h>

asm(".text\n"
    ".balign 4096\n"
    ".globl _host_code_blob\n"
    "_host_code_blob:\n"
    ".fill 0x90000, 1, 0xCC\n"
    ".globl _host_code_blob_end\n"
    "_host_code_blob_end:\n");

extern "C" uint8_t host_code_blob[];
extern "C" uint8_t host_code_blob_end[];

namespace {

constexpr uintptr_t render_scene_rva = 0x47E1E0 - 0x400000;

}  // namespace

uint8_t* host_render_scene_code()
{
    auto at = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr)) + render_scene_rva;
    if (at < host_code_blob + 64 || at + 64 > host_code_blob_end)
        return nullptr;
    return at;
}

void write_host_code(uint8_t* address, const std::vector<uint8_t>& code)
{
    DWORD old = 0;
    VirtualProtect(address, code.size(), PAGE_EXECUTE_READWRITE, &old);
    for (size_t i = 0; i < code.size(); ++i)
        address[i] = code[i];
    VirtualProtect(address, code.size(), old, &old);
    FlushInstructionCache(GetCurrentProcess(), address, code.size());
}
