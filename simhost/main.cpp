// simhost.exe: a stand-in for the rally game, faithful in what the plugin
// relies on. It loads Plugins\Wraparc.dll, creates its Direct3D 9 device,
// calls its scene-render function through its fixed address every frame,
// draws its HUD and front-end, presents, and writes what it observed
// (simhost.jsonl), and the screen as the display shows it (PNG and BMP).
// Usage: simhost.exe [scenario=FILE] [key=value ...] [@N:key=value ...]
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "device_events.h"
#include "device_states.h"
#include "display.h"
#include "draw_counts.h"
#include "driver_limit.h"
#include "frame_counter_link.h"
#include "host_runtime.h"
#include "keyboard.h"
#include "observations.h"
#include "overlay.h"
#include "pixel_counts.h"
#include "plugin_link.h"
#include "reference.h"
#include "scene.h"
#include "siblings.h"
#include "tracker.h"

// The one state object of the run: the frame loop here, the keyboard code and the pixel counters
// reach the window, the device and the game's fields through it.
HostRuntime host;

namespace {

// Failures sorted by stage for whoever started the run. Only exit_bad_scenario leaves from main
// alone; exit_output is returned from main while there is no observations file yet, and passes
// through fail later.
enum ExitCode {
    exit_ok = 0,
    exit_bad_scenario = 2,
    exit_layout = 3,
    exit_direct3d = 4,
    exit_sibling = 5,
    exit_output = 6,
};

// Ends the process, so callers need no return after it. It emits a line, so it may be called only
// once open_observations has succeeded; before that, main prints and returns. Held keys go up
// first, because the keyboard state outlives this process on the shared display.
[[noreturn]] void fail(ExitCode code, const char* message)
{
    std::fprintf(stderr, "simhost: %s\n", message);
    release_all_keys();
    JsonLine line("failure");
    line.integer("frame", observed_frame()).integer("exit_code", code).text("message", message);
    emit(line);
    std::fflush(stderr);
    ExitProcess(code);
}

// Given to parse_scenario as its way to read files. Binary mode keeps line endings as they are.
// The contents are appended to text, not put in its place, and an empty file still counts as read.
bool read_text_file(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return true;
}

// main calls this before it checks the region, so a run that stops with exit_layout still leaves
// the bounds that explain it.
void record_layout(const FixedRegion& region)
{
    JsonLine line("layout");
    line.hex("module_base", u32(reinterpret_cast<void*>(region.module_base)))
        .hex("region_first_rva", region.first_rva).hex("region_end_rva", region.end_rva)
        .boolean("covers", fixed_region_covers_layout(region));
    emit(line);
}

// Needs install_fixed_code and build_game_objects to have run, since it reads the installed thunk
// bytes and the game's object addresses. rvas and names are parallel arrays: entry i of one
// belongs to entry i of the other.
void record_fixed_code()
{
    JsonLine line("fixed_code");
    const uint32_t rvas[] = {render_scene_rva, set_view_fov_rva, widen_view_rva};
    const char* names[] = {"render_scene", "view_fov", "widen_view"};
    for (int i = 0; i < 3; ++i)
        line.bytes(names[i], static_cast<const uint8_t*>(host_rva(rvas[i])), int(thunk_size));
    line.hex("camera_chain_cell", u32(host_rva(camera_chain_rva)))
        .hex("camera_root", u32(&host.camera_root)).hex("camera_block", u32(&host.camera))
        .hex("game", u32(&host.game)).hex("view_object", u32(host.game.view_object))
        .hex("engine_object", u32(host.engine_object));
    emit(line);
}

// Links the chain from the root through the owner to the camera block, then publishes the root. It
// must run before apply_changes, which may empty the same chain cell and engine pointer at a
// scenario's wish; the other order would undo that.
void build_game_objects()
{
    host.camera_owner.camera = &host.camera;
    host.camera_root.owner = &host.camera_owner;
    host.game.engine_object = host.engine_object;
    set_camera_chain(&host.camera_root);
}

// Writes the scenario's changes for this frame into the game's memory.
void apply_changes(const FrameChanges& c)
{
    // Each test asks whether the scenario gave a value, not what the value is, so a given 0 is
    // still written. A field without a change keeps what it held, so a change made at frame 3
    // lasts until a later one.
    if (c.camera_kind) host.camera.kind = *c.camera_kind;
    if (c.fov) host.game.fov = *c.fov;
    // Index 0, 1 and 2 stand for camera kinds 3, 4 and 5.
    if (c.camera_fov[0]) host.camera.fov_kind3 = *c.camera_fov[0];
    if (c.camera_fov[1]) host.camera.fov_kind4 = *c.camera_fov[1];
    if (c.camera_fov[2]) host.camera.fov_kind5 = *c.camera_fov[2];
    if (c.near_plane) host.game.near_plane = *c.near_plane;
    if (c.inhibit) host.game.inhibit = *c.inhibit;
    if (c.game_mode) host.game.game_mode = *c.game_mode;
    if (c.btb) set_rx_btb_flag(*c.btb);
    if (c.yaw) host.yaw = *c.yaw;
    if (c.frontend) host.frontend = *c.frontend;
    // False only clears the pointer. The object behind it stays in host, so a later true puts the
    // same address back.
    if (c.camera_chain) set_camera_chain(*c.camera_chain ? &host.camera_root : nullptr);
    if (c.engine_object) host.game.engine_object = *c.engine_object ? host.engine_object : nullptr;
    // main also applies changes before there is a device. The marker setting is then only stored;
    // with a device, the geometry is rebuilt at once, and failure ends the run.
    if (c.markers) {
        host.markers = *c.markers;
        if (host.device != nullptr && !rebuild_stage())
            fail(exit_direct3d, "cannot rebuild the stage geometry");
    }
}

void draw_hud()
{
    // The colour is packed as opaque ARGB: red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
    draw_overlay_rects({{float(hud_left), float(hud_top), float(hud_right), float(hud_bottom)}},
                       0xFF000000u | (hud_color.r << 16) | (hud_color.g << 8) | hud_color.b);
}

// Draws from back to front: scene, HUD, then the front-end over both. Only Present's result is
// returned, for the frame's record.
HRESULT draw_frame(const FrameChanges& changes)
{
    IDirect3DDevice9* d = host.device;
    d->BeginScene();
    if (device_drawable())
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_XRGB(24, 24, 24), 1.0f, 0);
    // The scene function may be called several times in one frame. With skip_scene it is not
    // called, but the HUD is still drawn and the frame presented.
    for (int i = 0; i < host.scenario.scene_calls && !changes.skip_scene; ++i)
        call_render_scene();
    draw_hud();
    if (host.frontend) {
        // A black rectangle with alpha 0xA0 (160 of 255) over the whole screen, beneath the page.
        // Keys go to the plugin before its page is drawn, so the page can show their effect in the
        // same frame.
        draw_overlay_rects({{0, 0, float(host.scenario.width), float(host.scenario.height)}}, 0xA0000000u);
        if (changes.keys.any())
            send_frontend_keys(changes.keys);
        draw_frontend_page();
    }
    d->EndScene();
    // The states are set just before Present and recorded just after it, with nothing of the
    // game's in between, so a difference comes from code that ran inside Present.
    if (host.scenario.check_states)
        set_checked_states(d);
    HRESULT present = d->Present(nullptr, nullptr, nullptr, nullptr);
    if (host.scenario.check_states)
        record_checked_states(d);
    return present;
}

// Times in the observations count from here, so that they keep their microseconds.
LARGE_INTEGER run_started()
{
    // The initialiser runs once, on the first call. Later calls return the same counter value, so
    // times from different frames can be compared.
    static LARGE_INTEGER started = [] {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return now;
    }();
    return started;
}

// Plays one frame: the scenario's changes come first, then input and tracker data, then the
// drawing, and last the record of what was seen.
void run_frame(int frame)
{
    host.frame = frame;
    set_observed_frame(frame);
    // The frame record reports these as counts for one frame, so they start from zero each time.
    host.passes = host.rx_calls_made = host.view_fov_calls = host.widen_view_calls = 0;
    const FrameChanges& changes = host.scenario.frame_changes[frame];
    apply_changes(changes);
    run_device_events(changes);
    if (changes.throwaway && !run_throwaway())
        fail(exit_sibling, "FrameCounter.dll could not make its throwaway device");
    if (changes.hook_overlay && !hook_frame_counter("while driving"))
        fail(exit_sibling, "FrameCounter.dll could not hook");
    // The order matters: clear the last frame's key-downs, send this frame's input, then pump
    // messages so that the window procedure can note the new ones. Clearing after the pump would
    // lose them.
    keyboard_begin_frame();
    apply_keyboard(changes);
    pump_messages();
    reset_draw_counts();
    overlay_begin_frame();
    // Taken before the datagrams and the wait, so sent_to_present_us includes tracker_lead_ms and
    // frame_us does not. A lead of 5 ms adds about 5000 to the first alone.
    LARGE_INTEGER sent_at{};
    QueryPerformanceCounter(&sent_at);
    int tracker_sent = send_tracker_datagrams(host.scenario, changes);
    if (tracker_sent > 0 && host.scenario.tracker_lead_ms > 0)
        Sleep(DWORD(host.scenario.tracker_lead_ms));  // the pose has arrived before the frame

    LARGE_INTEGER started{}, ended{}, ticks{};
    QueryPerformanceCounter(&started);
    // A reference run replaces the whole of draw_frame, not just the scene. Both ways give
    // Present's result.
    HRESULT present = host.scenario.reference > 0 ? run_reference_frame(changes.skip_scene) : draw_frame(changes);
    QueryPerformanceCounter(&ended);
    // Ticks become microseconds as difference * 1e6 / frequency: at 10,000,000 ticks a second,
    // 166,667 ticks are 16,666.7. The records below are written after the end time is taken, so
    // their cost stays out of frame_us.
    QueryPerformanceFrequency(&ticks);
    record_rx_body_calls();
    record_resources();
    if (host.scenario.count_pixels)
        record_pixel_counts();

    JsonLine line("frame");
    line.integer("frame", frame).integer("passes", host.passes).raw("draws", draw_counts_json())
        .integer("failed_draws", failed_draws()).hex("present_result", static_cast<uint32_t>(present))
        .number("fov_cell", host.game.fov).number("near_plane", host.game.near_plane)
        .number("camera_fov3", host.camera.fov_kind3).number("camera_fov4", host.camera.fov_kind4)
        .number("camera_fov5", host.camera.fov_kind5).integer("game_mode", host.game.game_mode)
        .integer("inhibit", host.game.inhibit).integer("camera_kind", host.camera.kind)
        .integer("rx_calls_made", host.rx_calls_made).integer("view_fov_calls", host.view_fov_calls)
        .integer("widen_view_calls", host.widen_view_calls).number("yaw", host.yaw)
        .boolean("frontend", host.frontend).raw("keys_pressed", keys_pressed_json()).raw("keys_held", keys_held_json()).raw("key_downs", key_downs_json())
        .boolean("foreground_is_game", GetForegroundWindow() == host.window)
        .number("frame_us", double(ended.QuadPart - started.QuadPart) * 1e6 / double(ticks.QuadPart))
        .integer("tracker_sent", tracker_sent)
        .number("sent_to_present_us", double(ended.QuadPart - sent_at.QuadPart) * 1e6 / double(ticks.QuadPart))
        .number("sent_at_us", double(sent_at.QuadPart - run_started().QuadPart) * 1e6 / double(ticks.QuadPart))
        .number("presented_at_us", double(ended.QuadPart - run_started().QuadPart) * 1e6 / double(ticks.QuadPart));
    if (const uint8_t* site = engine_patch_site())
        line.bytes("patch_site_after", site, 5);
    if (host.rx_btb_flag != nullptr)
        line.integer("btb_flag", *host.rx_btb_flag);
    // A negative count leaves both fields out of the record; a count of 0 is written, so "not
    // called" can be told from "no answer".
    bool counter_on_game_device = false;
    int counter_calls = frame_counter_calls_this_frame(counter_on_game_device);
    if (counter_calls >= 0)
        line.integer("frame_counter_calls", counter_calls).boolean("frame_counter_on_game_device", counter_on_game_device);
    emit(line);
}

// Keys go up before the waits below, which may last seconds. Frames run from 0 to frames - 1, so a
// failure recorded from here on carries the number after the last frame.
void finish_outputs()
{
    release_all_keys();
    set_observed_frame(host.scenario.frames);
    RECT r{};
    GetWindowRect(host.window, &r);
    RECT c = client_rect_on_desktop();
    JsonLine window("window");
    window.integer("left", r.left).integer("top", r.top).integer("right", r.right).integer("bottom", r.bottom)
        .integer("client_left", c.left).integer("client_top", c.top).integer("client_right", c.right)
        .integer("client_bottom", c.bottom)
        .hex("style", static_cast<uint32_t>(GetWindowLongA(host.window, GWL_STYLE)))
        .hex("ex_style", static_cast<uint32_t>(GetWindowLongA(host.window, GWL_EXSTYLE)));
    emit(window);
    if (!host.scenario.capture)
        return;
    Sleep(host.scenario.settle_ms);
    pump_messages();
    // Wine's Direct3D presents on a thread of its own, so under load the last
    // frame can reach the display well after Present returned: capture until
    // two captures agree.
    Picture picture, previous;
    std::string method;
    // The first capture has nothing to be compared with. The break comes before the swap, so on a
    // match picture holds the newest capture. The pauses between captures add up to at most 40 *
    // 50 ms, or 2 seconds.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (!capture_window(picture, method))
            fail(exit_output, "screen capture failed");
        if (attempt > 0 && picture.rgb == previous.rgb)
            break;
        std::swap(picture, previous);
        Sleep(50);
        pump_messages();
    }
    // The BMP is not tried when the PNG fails. The capture line is emitted either way, before the
    // run fails.
    bool written = write_file(host.scenario.image, encode_png(picture)) &&
                   write_file(host.scenario.raw_image, encode_bmp(picture));
    JsonLine capture("capture");
    capture.text("method", method).integer("width", picture.width).integer("height", picture.height)
        .text("image", host.scenario.image).text("raw_image", host.scenario.raw_image);
    emit(capture);
    if (!written)
        fail(exit_output, "cannot write the pictures");
}

}  // namespace

// Most of the order below is fixed: the game's memory first, then layers beneath the plugin, the
// plugin itself, the device, and hooks that must sit above.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!parse_scenario(args, host.scenario, error, read_text_file)) {
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        return exit_bad_scenario;
    }
    const Scenario& s = host.scenario;
    if (!open_observations(s.observations)) {
        std::fprintf(stderr, "simhost: cannot write %s\n", s.observations.c_str());
        return exit_output;
    }
    // Both start before any sibling DLL is loaded, so debug text and crashes from loading are
    // recorded too. They come after the observations file is open, since that is where they write.
    start_debug_capture();
    start_crash_recording();

    // One simulated game at a time on a display: the pictures are read off
    // the screen, and tests run in parallel under one Wine server.
    HANDLE display_lock = CreateMutexA(nullptr, FALSE, "wraparc-simhost-display");
    // WAIT_ABANDONED also grants the mutex: its last owner ended without releasing it. That is the
    // usual case, as this program holds the mutex until ExitProcess.
    DWORD waited = WaitForSingleObject(display_lock, 120000);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        fail(exit_output, "the display stayed busy for two minutes");

    FixedRegion region = fixed_region();
    record_layout(region);
    if (!fixed_region_covers_layout(region))
        fail(exit_layout, "the zero-filled region does not cover RVA 0x7E1E0 to 0x125FC6C: the executable grew");
    if (!install_fixed_code(render_scene_function(), view_fov_function(), widen_view_function()))
        fail(exit_layout, "cannot make the fixed region executable");
    build_game_objects();
    apply_changes(s.frame_changes[0]);  // the game's fields hold their values before any plugin runs
    record_fixed_code();

    // with_probe_device looks d3d9.dll up with GetModuleHandleA, which does not load it, so this
    // must come before the clear counter's patch.
    if (!load_direct3d())
        fail(exit_direct3d, "cannot load d3d9.dll");
    if (s.driver_max_width > 0 && !install_driver_limit(s.driver_max_width))
        fail(exit_direct3d, "cannot install the driver limit");
    if (s.refuse_render_target > 0 && !install_render_target_refusal(s.refuse_render_target))
        fail(exit_direct3d, "cannot install the render-target refusal");
    if (!s.driver_target_textures && !install_texture_target_refusal())
        fail(exit_direct3d, "cannot install the driver's texture refusal");
    if (s.count_pixels && !start_clear_counts())
        fail(exit_direct3d, "cannot count the device's clears");
    if (s.hedgehog && !load_engine_module())
        fail(exit_sibling, "HedgeHog3D.dll missing or its code bytes are not at RVA 0x67254");
    if (s.hedgehog && s.engine_other_code && !use_other_engine_build())
        fail(exit_sibling, "cannot write another build's code into HedgeHog3D.dll");
    if (s.rbr_rx && !load_rx_module())
        fail(exit_sibling, "Plugins\\rbr_rx.dll missing or its cells are not in place");
    // run_frame(0) writes the same changes once more. They are plain values, so repeating them
    // adds nothing up, but it overwrites what a plugin has put in those fields since.
    apply_changes(s.frame_changes[0]);  // the BTB byte, now that rbr_rx is there
    if (!create_host_window())
        fail(exit_direct3d, "cannot create the window");
    // Started before load_plugin, so that a message box opened while the plugin loads is answered
    // and does not halt the run.
    start_message_box_watcher(host.window);
    if (s.plugin) {
        if (!load_plugin())
            fail(exit_sibling, "cannot load Plugins\\Wraparc.dll or find RBR_CreatePlugin");
        call_plugin_events();
    }
    if (!create_direct3d())
        fail(exit_direct3d, "Direct3DCreate9 returned null");
    if (s.scene_before_device)
        call_render_scene_before_device();
    // An overlay injected at start finds Present before the game's device exists.
    if (s.overlay == "before" && !hook_frame_counter("before"))
        fail(exit_sibling, "FrameCounter.dll could not hook Present");
    if (!create_device())
        fail(exit_direct3d, "CreateDevice failed");
    if (s.overlay == "after" && !hook_frame_counter("after"))
        fail(exit_sibling, "FrameCounter.dll could not hook Present");
    if (!create_overlay_resources() || !create_scene_resources() ||
        (s.reference > 0 && !create_reference_targets()))
        fail(exit_direct3d, "cannot create the stage's resources");
    // Patches the table of host.device, so it needs create_device to have succeeded, and it runs
    // after the overlay hooks so that the counters are called first.
    if (s.count_pixels && !start_pixel_counts())
        fail(exit_direct3d, "cannot count the device's pixels");

    for (int frame = 0; frame < s.frames; ++frame)
        run_frame(frame);
    finish_outputs();
    if (s.delete_plugin && host.plugin != nullptr) {
        // MSVC's scalar deleting destructor, flags 1: destroy and free.
        bool free_before = tracker_port_free(s.tracker_port);
        uint32_t result = 0;
        // The destructor takes one 4-byte word, so 0 means that it popped exactly that and 4 that
        // it left it on the stack. The pointer is cleared next because the object is gone.
        int left = call_thiscall_slot(host.plugin, plugin_slot_deleting_destructor, {1}, &result);
        host.plugin = nullptr;
        JsonLine deleted("plugin_deleted");
        // The port is tested on both sides of the call: false before and true after means that the
        // deletion let it go.
        deleted.integer("stack_left", left).boolean("tracker_port_free_before", free_before)
            .boolean("tracker_port_free", tracker_port_free(s.tracker_port));
        emit(deleted);
    }

    // Written last, so an observations file without this line comes from a run that stopped early.
    JsonLine end("end");
    end.integer("frames", s.frames);
    emit(end);
    std::fflush(nullptr);
    // The plugin keeps its Direct3D objects for the process's life: leave as
    // the game does, without tearing the device down under it.
    ExitProcess(exit_ok);
}
