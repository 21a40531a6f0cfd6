/*
 * Loads the plugin with no game or device around it, creates its object and prints its name and
 * the result of one exported call.
 */
#include <cstdint>
#include <cstdio>

#include <windows.h>

int main()
{
    HMODULE plugin = LoadLibraryA("Plugins\\Wraparc.dll");
    if (plugin == nullptr) {
        std::fprintf(stderr, "minihost: cannot load Plugins\\Wraparc.dll\n");
        return 1;
    }
    using CreateFn = void*(__cdecl*)(void*);
    using ExecFn = int64_t(__cdecl*)(uint64_t, uint64_t);
    auto create = reinterpret_cast<CreateFn>(GetProcAddress(plugin, "RBR_CreatePlugin"));
    auto exec = reinterpret_cast<ExecFn>(GetProcAddress(plugin, "Wraparc_Exec"));
    static void* no_game_vtable[13] = {};
    static void* game[1] = {no_game_vtable};
    void* object = create(game);
    using NameFn = const char*(__thiscall*)(void*);
    // The name comes from the second virtual-table slot, called with the object as this.
    auto name = reinterpret_cast<NameFn>((*static_cast<void***>(object))[1]);
    std::printf("plugin name: %s\nWraparc_Exec(0, 7) = %lld\n", name(object), static_cast<long long>(exec(0, 7)));
    return 0;
}
