// What one run of the simulated game does: start-up options and per-frame
// changes, from the command line and/or a scenario file. Pure C++.
//
// A statement is `key=value`. On the command line each argument is one
// statement; `@N:key=value` applies it from frame N on. In a file
// (`scenario=FILE`), each line holds statements separated by blanks, `#`
// starts a comment, and a token `@N` makes the rest of its line apply at frame
// N. Statements without a frame apply from frame 0 (or at start-up).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Keys {
    bool up = false, down = false, left = false, right = false, select = false;
    bool any() const { return up || down || left || right || select; }
};

// The game's per-frame state as the scenario sets it. Each optional field is
// written into the game only in frames whose statements name it, so values the
// plugin writes back stay in place.
struct FrameChanges {
    std::optional<int> camera_kind;
    std::optional<float> fov;                // game+0x330
    std::optional<float> camera_fov[3];      // camera block for kinds 3, 4, 5
    std::optional<float> near_plane;         // game+0x300
    std::optional<int> inhibit;              // game+0x720
    std::optional<int> game_mode;            // game+0x728
    std::optional<int> btb;                  // rbr_rx's byte
    std::optional<float> yaw;                // degrees, the host camera's heading (+ looks right)
    std::optional<std::vector<float>> markers;  // azimuths in degrees
    std::optional<bool> frontend;
    std::optional<bool> camera_chain;        // false: the chain cell holds null
    std::optional<bool> engine_object;       // false: game+0xCF4 holds null
    Keys keys;                               // this frame only
    // Keyboard keys (virtual-key codes) pressed through the system's input at
    // this frame's start: press holds them down until a release names them,
    // tap lets them go at the next frame's start.
    std::vector<unsigned char> press, release, tap;
    std::string foreground;                  // game / other: which window of ours gets the foreground
    // Device events, this frame only, before its drawing (device_events.h).
    std::string reset;                       // held; WxH: held struct at a new size; blocked: refused;
                                             // fullscreen / windowed: held struct switched to that mode
    std::string reset_fresh;                 // WxH: fresh parameters of that size; window: 0x0, the window's
    bool recreate_device = false;            // release the device, create a new one
    bool throwaway = false;                  // FrameCounter.dll makes and releases a device of its own
    bool hook_overlay = false;               // FrameCounter.dll hooks now (overlay_hook's way), while driving
    bool skip_scene = false;                 // no scene-render call this frame
    std::string config_file;                 // delete, directory, hold (open, read sharing only), readonly,
                                             // writable, break (a line no TOML reader takes): done to Plugins\Wraparc.toml
    // The player's editor at work on Plugins\Wraparc.toml while the game runs,
    // in order: "replace" the first `text` by `with`, or "append" `text`
    // (a "\n" in either stands for a line feed).
    struct FileEdit {
        std::string how, text, with;
    };
    std::vector<FileEdit> file_edits;
    int sleep_ms = 0;                        // the frame starts this much later (the plugin looks at its file twice a second)
    // A head tracker on loopback (tracker.h), at this frame's start, before its
    // drawing: pose=x,y,z[,yaw,pitch,roll] (cm, degrees) is sent this frame
    // and every later one, as a tracker streams, until another pose or
    // silence=1; burst=N sends N decoy poses (50 cm left) before it; garbage=
    // short,long,nan,absurd sends one such datagram each.
    std::optional<std::vector<double>> pose;
    bool silence = false;
    int burst = 0;
    std::vector<std::string> garbage;
};

struct Scenario {
    int frames = 3;
    int width = 640;
    int height = 360;
    int msaa = 0;                    // D3DMULTISAMPLE_TYPE: 0 none, 2..16 samples
    bool device_window_null = true;  // hDeviceWindow NULL (Wine fills in the focus window)
    bool fullscreen = false;         // CreateDevice with Windowed = FALSE and a refresh rate of 60
    unsigned interval = 0x80000000u; // PresentationInterval: immediate, default (0), one, two
    bool framed_window = false;      // WS_OVERLAPPEDWINDOW, client area of the game's size
    unsigned driver_max_width = 0;   // a driver refusing CreateDevice and Reset wider than this (0: none)
    int refuse_render_target = 0;    // the driver answers the Nth CreateRenderTarget (from 1) with OUTOFVIDEOMEMORY
    bool driver_target_textures = true;  // false: a driver that makes no render-target textures
    std::string overlay = "none";    // FrameCounter.dll hooks Present: before the game's device, or after it
    std::string overlay_hook = "e9"; // how: e9, ff25, hot_patch, slot, table, swap_chain, end_scene,
                                     // hot_patch_push (frame_counter.h)
    std::string overlay_draw = "device";  // its box into device->GetBackBuffer, or swap_chain: GetSwapChain(0)'s
    bool fpu_preserve = false;       // the game creates its device without D3DCREATE_FPU_PRESERVE
    bool bad_device = false;         // ask for an adapter that does not exist, so CreateDevice fails
    bool plugin = true;
    bool hedgehog = true;
    int refused_shader = -1;         // before making shader N, one CreateVertexShader the device refuses (bad code)
    bool engine_other_code = false;  // engine_code=other: HedgeHog3D.dll of another build (other bytes at the patch site)
    bool rbr_rx = false;
    int window_x = 0;
    int window_y = 0;
    bool capture = true;
    int settle_ms = 150;             // wait before the screen capture
    int scene_calls = 1;             // scene-render calls per frame, all into the game's own target
    int scene_weight = 1;            // copies of the stage each scene-render call draws, as a heavier scene (0: none)
    bool record_calls = true;        // transform and vs_constants lines (off for timing runs)
    bool rx_hands_host_target = false;  // rx_surface=host: rbr_rx is handed the game's back buffer
    bool scene_before_device = false;   // one scene-render call before CreateDevice
    bool check_states = false;          // a "states" line per frame: what Present left of the game's states
    bool count_refs = false;            // a "resources" line per frame: reference counts, private memory
    // A native multi-screen game of this many screens (reference.h), each of
    // the resolution; 0: the game of one screen that the plugin widens.
    int reference = 0;
    bool count_pixels = false;          // a "pixels" line per frame: what Clear, StretchRect and Present touched
    int tracker_port = 4242;            // where the head tracker's datagrams go, on 127.0.0.1
    int tracker_lead_ms = 20;           // a wait after a frame's datagrams: they have arrived before its scene
    bool delete_plugin = false;         // at the end, delete the plugin object as a game unloading it does, then
                                        // try to bind tracker_port itself ("plugin_deleted")
    std::string image = "simhost.png";
    std::string raw_image = "simhost.bmp";
    std::string observations = "simhost.jsonl";
    std::vector<FrameChanges> frame_changes;  // one per frame
};

// Fills `scenario` from the arguments; on a bad statement returns false with
// `error` saying which and why. `read_file` reads a scenario file's text.
bool parse_scenario(const std::vector<std::string>& args, Scenario& scenario, std::string& error,
                    bool (*read_file)(const std::string& path, std::string& text));

// A key's virtual-key code from its name (ctrl, shift, alt, f1..f12,
// pageup, pagedown, home, end, insert, delete, add, subtract, up, down,
// left, right, space, enter, escape, a..z, 0..9); 0 when unknown.
unsigned char virtual_key_named(const std::string& name);

// The defaults written at frame 0 for every field no statement names there.
FrameChanges default_frame_zero();
