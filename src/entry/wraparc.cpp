/*
 * Connects the host's plugin calls to the rest of the plugin. create_plugin() makes the object,
 * whose constructor opens the log, resolves the host's addresses and installs the startup hooks;
 * after that the host calls in through the virtual methods. Work that can fail runs inside
 * guarded(), with a fallback result where the host expects one, so an exception does not travel
 * into the host's code.
 */
#include "entry/wraparc.h"

#include <string>

#include <windows.h>

#include "core/plugin_files.h"
#include "device/device_detours.h"
#include "device/run_report.h"
#include "entry/menu_page.h"
#include "frame/head_tracking.h"
#include "frame/session.h"
#include "hooks/guard.h"
#include "hooks/threads.h"
#include "log/log.h"
#include "log/log_file.h"

namespace {

Wraparc* plugin_singleton = nullptr;

void start(IGame*)
{
    Session& s = session();
    HMODULE d3d9 = GetModuleHandleA("d3d9.dll");  // never loaded by us: the host brings it
    // Read at once, because opening and writing the log below makes Win32 calls that can overwrite
    // the thread's last error.
    DWORD missing = d3d9 == nullptr ? GetLastError() : ERROR_SUCCESS;
    open_log_file(log_file_path);
    log_run_header(d3d9);
    // Resolved before the d3d9 check, so the session has the host's addresses even when start()
    // returns early without hooks.
    s.host = resolve_host_addresses();
    debug_log("Hooking DirectX");
    if (d3d9 == nullptr) {
        log_failed_win32("GetModuleHandle (d3d9.dll: the game has not loaded it)", missing);
        return;
    }
    FARPROC create9 = GetProcAddress(d3d9, "Direct3DCreate9");
    if (create9 == nullptr) {
        log_failed_win32("GetProcAddress (Direct3DCreate9)", GetLastError());
        return;
    }
    install_startup_hooks(reinterpret_cast<void*>(create9), s.host);
}

}  // namespace

Wraparc::Wraparc(IGame* game) : game(game)
{
    // The fallback does nothing, so a failed start still leaves a constructed object for the host
    // to hold.
    guarded("Plugin start", [&] { start(game); }, [] {});
}

// The game deletes its plugins before it unloads them: the socket goes with
// the plugin (never in DllMain, where Winsock must not be called).
Wraparc::~Wraparc()
{
    // Cleared so that the next create_plugin() makes a new object instead of handing out a deleted
    // one.
    if (plugin_singleton == this)
        plugin_singleton = nullptr;
    guarded("Plugin end", [] { stop_head_tracking(session()); }, [] {});
}

// MSVC's scalar deleting destructor: destroy, free when bit 0 is set, hand back this.
void* Wraparc::deleting_destructor(unsigned flags)
{
    this->~Wraparc();
    if (flags & 1)
        ::operator delete(this);
    // After a free this is only an address for the caller and must not be dereferenced.
    return this;
}

const char* Wraparc::plugin_name()
{
    return plugin_title;
}

void Wraparc::draw_frontend_page()
{
    guarded(
        "Menu drawing",
        [&] {
            expect_render_thread("Menu drawing");
            draw_menu_page(*game);
        },
        [] {});
}

void Wraparc::handle_frontend_input(uint32_t, HostBool up, HostBool down, HostBool left, HostBool right,
                                    HostBool select)
{
    guarded(
        "Menu input",
        [&] {
            expect_render_thread("Menu input");
            handle_menu_input(host_bool(up), host_bool(down), host_bool(left), host_bool(right), host_bool(select));
        },
        [] {});
}

IPlugin* create_plugin(IGame* game)
{
    return guarded(
        "RBR_CreatePlugin",
        [&]() -> IPlugin* {
            // While an object exists, a later call gets that same one and its game argument is
            // ignored. If the constructor throws, the pointer stays null and the fallback returns
            // null.
            if (plugin_singleton == nullptr)
                plugin_singleton = new Wraparc(game);
            return plugin_singleton;
        },
        []() -> IPlugin* { return nullptr; });
}

int64_t plugin_exec(uint64_t op, uint64_t value)
{
    return guarded(
        "Wraparc_Exec",
        [&]() -> int64_t {
            debug_log("Exec: " + std::to_string(op) + " " + std::to_string(value));
            // The fallback repeats this answer, so a failure while logging does not change what
            // the caller gets: op 0 gives 1, op 7 gives 0.
            return op == 0 ? 1 : 0;
        },
        [&]() -> int64_t { return op == 0 ? 1 : 0; });
}
