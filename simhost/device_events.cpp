#include "device_events.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>
#include <psapi.h>

#include "display.h"
#include "host_runtime.h"
#include "observations.h"
#include "overlay.h"
#include "scene.h"

namespace {

constexpr const char* config_path = "Plugins\\Wraparc.toml";

struct PassTargets {
    IDirect3DSurface9* target;
    ULONG target_refs;
    IDirect3DSurface9* depth;
    ULONG depth_refs;
};
std::vector<PassTargets> pass_targets;

// Every reference a game holds on a default-pool resource blocks Reset.
bool host_pool_resources_held = true;

// What the caller's count is, read the only way a game can: AddRef, then
// Release answers the count, less the one the Get call itself added.
ULONG references_of(IUnknown* object, ULONG taken_by_get)
{
    object->AddRef();
    return object->Release() - taken_by_get;
}

void release_host_pool_resources()
{
    if (!host_pool_resources_held)
        return;
    release_overlay_resources();
    if (host.host_render_target != nullptr)
        host.host_render_target->Release();
    host.host_render_target = nullptr;
    host_pool_resources_held = false;
}

bool acquire_host_pool_resources()
{
    // A new device's CreateDevice already took its back buffer: a second
    // reference would outlive the device's last Release and keep it alive.
    if (host.host_render_target == nullptr)
        host.device->GetRenderTarget(0, &host.host_render_target);
    host_pool_resources_held = true;
    return create_overlay_resources();
}

bool parse_size(const std::string& text, UINT& width, UINT& height)
{
    unsigned w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w < 16 || h < 16)
        return false;
    width = w;
    height = h;
    return true;
}

// A new resolution: the game sizes its window to it first, as in windowed play.
void take_resolution(UINT width, UINT height)
{
    host.scenario.width = int(width);
    host.scenario.height = int(height);
    SIZE outer = window_size_for(int(width), int(height));
    SetWindowPos(host.window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump_messages();
}

void fail_run(const char* message)
{
    std::fprintf(stderr, "simhost: %s\n", message);
    JsonLine line("failure");
    line.integer("frame", observed_frame()).integer("exit_code", 4).text("message", message);
    emit(line);
    std::fflush(nullptr);
    ExitProcess(4);
}

// One Reset as a game makes it: its own default-pool resources go first and
// come back once the Reset succeeded.
void reset_with(D3DPRESENT_PARAMETERS& p, const std::string& kind, bool keep_blocker)
{
    release_host_pool_resources();
    // A game that forgets one of its own render targets: Direct3D refuses the Reset.
    IDirect3DSurface9* blocker = nullptr;
    if (keep_blocker)
        host.device->CreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &blocker, nullptr);
    std::string asked = present_parameters_json(p);
    HRESULT hr = host.device->Reset(&p);
    if (blocker != nullptr)
        blocker->Release();
    JsonLine line("reset");
    line.integer("frame", observed_frame()).text("kind", kind).hex("result", static_cast<uint32_t>(hr))
        .hex("cooperative_level", static_cast<uint32_t>(host.device->TestCooperativeLevel()))
        .raw("asked", asked).raw("params", present_parameters_json(p));
    emit(line);
    if (SUCCEEDED(hr) && !acquire_host_pool_resources())
        fail_run("cannot recreate the overlay after Reset");
}

void reset_device(const std::string& how)
{
    UINT width = 0, height = 0;
    if (how == "held") {
        reset_with(host.params, how, false);  // alt-tab: the struct exactly as the game holds it
    } else if (how == "blocked") {
        reset_with(host.params, how, true);
    } else if (how == "fullscreen" || how == "windowed") {
        // The game's settings screen: its own resolution, in the other mode.
        bool fullscreen = how == "fullscreen";
        host.params.Windowed = fullscreen ? FALSE : TRUE;
        host.params.FullScreen_RefreshRateInHz = fullscreen ? 60 : 0;
        host.params.BackBufferWidth = UINT(host.scenario.width);
        host.params.BackBufferHeight = UINT(host.scenario.height);
        reset_with(host.params, how, false);
    } else if (parse_size(how, width, height)) {
        take_resolution(width, height);
        host.params.BackBufferWidth = width;
        host.params.BackBufferHeight = height;
        reset_with(host.params, "resize", false);
    }
}

void reset_device_fresh(const std::string& size)
{
    UINT width = 0, height = 0;  // windowed 0 x 0: Direct3D takes the window's client size
    if (size != "window" && !parse_size(size, width, height))
        return;
    if (width != 0)
        take_resolution(width, height);
    D3DPRESENT_PARAMETERS p = game_parameters(width, height);
    reset_with(p, "fresh", false);
    host.params = p;  // what the game holds from now on
}

// The game gives its device up and makes a new one on the same window.
void recreate_device()
{
    release_host_pool_resources();
    release_scene_resources();
    ULONG left = host.device->Release();
    host.device = nullptr;
    JsonLine line("device_released");
    line.integer("frame", observed_frame()).integer("references_left", left);
    emit(line);
    if (!create_device())
        fail_run("the second CreateDevice failed");
    if (!acquire_host_pool_resources() || !create_scene_resources())
        fail_run("cannot recreate the stage's resources on the new device");
}

// "hold": another program keeps the file open, letting others only read it,
// as an editor or a backup tool may. The handle stays open to the end.
void hold_config_file()
{
    HANDLE file = CreateFileA(config_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    JsonLine line("config_file");
    line.integer("frame", observed_frame()).text("action", "hold").boolean("held", file != INVALID_HANDLE_VALUE);
    emit(line);
}

// "\n" in a scenario's text is a line feed.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool read_config_bytes(std::string& text)
{
    HANDLE file = CreateFileA(config_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    text.clear();
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return true;
}

// Written in place, as an editor saves: the file truncated and written again.
bool write_config_bytes(const std::string& text)
{
    HANDLE file = CreateFileA(config_path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    return CloseHandle(file) && ok;
}

void edit_config_file(const FrameChanges::FileEdit& edit)
{
    std::string text;
    bool done = read_config_bytes(text);
    if (done && edit.how == "replace") {
        size_t at = text.find(unescaped(edit.text));
        done = at != std::string::npos;
        if (done)
            text.replace(at, unescaped(edit.text).size(), unescaped(edit.with));
    } else if (done) {
        text += unescaped(edit.text);
    }
    done = done && write_config_bytes(text);
    JsonLine line("config_file");
    line.integer("frame", observed_frame()).text("action", edit.how).boolean("done", done);
    emit(line);
    if (!done)
        fail_run("the scenario's edit of Wraparc.toml could not be made");
}

void change_config_file(const std::string& how)
{
    if (how == "hold") {
        hold_config_file();
        return;
    }
    if (how == "readonly" || how == "writable") {
        DWORD attributes = GetFileAttributesA(config_path);
        bool done = attributes != INVALID_FILE_ATTRIBUTES &&
                    SetFileAttributesA(config_path, how == "readonly" ? attributes | FILE_ATTRIBUTE_READONLY
                                                                      : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        JsonLine line("config_file");
        line.integer("frame", observed_frame()).text("action", how).boolean("done", done);
        emit(line);
        return;
    }
    if (how == "break") {
        edit_config_file({"append", "\\n[[[ not toml\\n", ""});
        return;
    }
    BOOL deleted = DeleteFileA(config_path);
    BOOL made = FALSE;
    if (how == "directory")
        made = CreateDirectoryA(config_path, nullptr);
    JsonLine line("config_file");
    line.integer("frame", observed_frame()).text("action", how).boolean("deleted", deleted != FALSE)
        .boolean("directory_made", made != FALSE);
    emit(line);
}

}  // namespace

void run_device_events(const FrameChanges& changes)
{
    if (changes.sleep_ms > 0)
        Sleep(DWORD(changes.sleep_ms));
    for (const FrameChanges::FileEdit& edit : changes.file_edits)
        edit_config_file(edit);
    if (!changes.config_file.empty())
        change_config_file(changes.config_file);
    if (!changes.reset.empty())
        reset_device(changes.reset);
    if (!changes.reset_fresh.empty())
        reset_device_fresh(changes.reset_fresh);
    if (changes.recreate_device)
        recreate_device();
}

bool device_drawable()
{
    return host.device != nullptr && host.device->TestCooperativeLevel() == D3D_OK;
}

void call_render_scene_before_device()
{
    call_render_scene();
    JsonLine line("scene_before_device");
    line.integer("passes", host.passes);
    emit(line);
    host.passes = 0;
}

void note_pass_targets()
{
    if (!host.scenario.count_refs || host.device == nullptr)
        return;
    PassTargets seen{};
    if (SUCCEEDED(host.device->GetRenderTarget(0, &seen.target)) && seen.target != nullptr) {
        seen.target_refs = references_of(seen.target, 1);
        seen.target->Release();
    }
    if (SUCCEEDED(host.device->GetDepthStencilSurface(&seen.depth)) && seen.depth != nullptr) {
        seen.depth_refs = references_of(seen.depth, 1);
        seen.depth->Release();
    }
    pass_targets.push_back(seen);
}

void record_resources()
{
    if (!host.scenario.count_refs)
        return;
    std::string passes = "[";
    for (size_t i = 0; i < pass_targets.size(); ++i) {
        const PassTargets& p = pass_targets[i];
        passes += (i ? ",{\"target\":" : "{\"target\":") + json_hex(u32(p.target)) +
                  ",\"target_refs\":" + std::to_string(p.target_refs) + ",\"depth\":" + json_hex(u32(p.depth)) +
                  ",\"depth_refs\":" + std::to_string(p.depth_refs) + "}";
    }
    passes += "]";
    pass_targets.clear();
    // Windows fills PrivateUsage; Wine answers the shorter record, whose
    // PagefileUsage is the same commit charge (anonymous memory, on Linux).
    PROCESS_MEMORY_COUNTERS_EX memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    bool extended = memory.cb >= sizeof memory;
    SIZE_T private_bytes = extended ? memory.PrivateUsage : memory.PagefileUsage;
    LARGE_INTEGER now{}, ticks{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&ticks);
    JsonLine line("resources");
    line.integer("frame", observed_frame()).number("time_s", double(now.QuadPart) / double(ticks.QuadPart)).integer("device_refs", references_of(host.device, 0))
        .raw("passes", passes).integer("private_bytes", int64_t(private_bytes))
        .text("private_source", extended ? "PrivateUsage" : "PagefileUsage")
        .hex("cooperative_level", static_cast<uint32_t>(host.device->TestCooperativeLevel()));
    emit(line);
}
