// Everything the plugin keeps between calls from the game, in one owner.
//
// A GameDevice holds one game device and what we made for it; a new device
// for the game's window, or a Reset of the game's device, replaces it whole.
// FrameState is the per-frame state of the passes and the camera rewriting.
// Session owns both, the configuration and the host's addresses; there is
// one, session(), for the process's life (the hooks outlive the plugin object).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <d3d9.h>
#include <glm/glm.hpp>

#include "core/config.h"
#include "core/platform_io.h"
#include "core/layout.h"
#include "frame/calibration_state.h"
#include "frame/game_device.h"
#include "frame/player_notice.h"
#include "frame/tracking_state.h"
#include "hooks/threads.h"
#include "host/camera_block.h"
#include "host/host_layout.h"
#include "host/rbr_rx.h"
#include "host/view_widening.h"

// Products of the current camera, combined once per pass or projection change,
// so that each rewritten shader upload costs one 4x4 product.
struct CameraProducts {
    glm::mat4 projection;      // the current screen's entry of the projection table
    glm::mat4 turn;            // translation · rotation
    glm::mat4 c0_transposed;   // (projection · turn · inverse host projection)ᵀ
    glm::mat4 c20_transposed;  // turnᵀ
    bool c0_usable = false;    // a usable inverse of the host's projection exists
    uint32_t generation = 0;
};

struct FrameState {
    std::optional<int32_t> current_screen;  // whose targets were bound last; never cleared
    bool in_screen_pass = false;            // true while the passes over the screens run
    bool pass_has_screen = false;           // this pass's select_screen bound its targets

    glm::mat4 screen_projections[max_screens] = {glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f),
                                                glm::mat4(0.0f)};
    glm::mat4 game_projection{0.0f};          // the host's last projection set during a pass
    glm::mat4 game_projection_inverse{0.0f};  // valid only while game_projection_invertible
    bool game_projection_invertible = false;
    int32_t game_mode = 0;                    // as last copied from the host

    int32_t half_rate_skip = 1;  // the side screen left out next, alternating 1, 2
    bool fov_told[max_screens] = {};  // that screen's unusable fov is logged already
    IDirect3DSurface9* saved_render_target = nullptr;  // the host's, for the frame after Present
    IDirect3DSurface9* saved_depth_surface = nullptr;
    bool window_placed = false;
    bool in_present_chain = false;  // Present is calling on: the back buffer is the composed picture
    glm::dvec3 eye_offset{0.0};     // mm, the tracked head's offset from the rig's eye this frame

    uint32_t camera_generation = 1;  // bumped by camera_changed()
    CameraProducts products;

    // Anything the camera matrices depend on changed: cached products are stale.
    void camera_changed() { ++camera_generation; }

    // Gives back the host targets saved for this frame, if any.
    void release_frame_references();
};

// An output the device could not make: the player is told once per refused
// size (log/player_messages.h: a box while the game starts, the notice once
// it runs).
struct OutputRefusal {
    UINT width = 0, height = 0;  // the last refused size

    // Logs the refusal and tells the player of a size not told yet.
    void refuse(UINT refused_width, UINT refused_height, const std::string& reason);
};

// Wraparc.toml as last read, to notice at Present that it changed on disk.
struct FileWatch {
    FileStamp stamp;              // as last read or written by the plugin (or found unusable)
    uint64_t next_check_ms = 0;   // GetTickCount64 time of the next look
    std::string told;             // the last trouble said, so it is said once
};

struct Session {
    // In force: the file's values with the game's changes (menu switches,
    // tuned values) over them; values needing new targets as the device took them.
    Config config;
    // What the game's changes are measured from: the file's values as in
    // force (as last loaded, read again or saved). Unsaved changes: where
    // config differs from it (core/live_config.h).
    Config saved_config;
    LoadedConfig file;    // the file as last read good or saved: its text, where each value stands; why Save may not
    FileWatch watch;
    HostAddresses host;
    CameraChain camera_chain;  // the camera block's kind word, once the host built it
    ViewWidening widening;     // the engine patch around the host's widening call
    RxPlugin rbr_rx;
    std::unique_ptr<GameDevice> device;  // the game's device, once created
    FrameState frame;
    OutputRefusal refusal;
    // The replaced values' log lines told since the file was last loaded
    // (device/config_report.cpp): each once.
    std::set<std::string> told_replacements;
    // Another program's code runs under our Present hook (it may draw into the
    // output): every screen is copied every frame.
    bool present_shared = false;
    // A device hook the composed device needs that could not be installed
    // (which, and why): the game stays on one screen, without a box each time.
    std::string hook_failure;
    Calibration calibration;  // live calibration: the keys, the alignment overlay
    NoticeView notice;        // the player's notice as drawn over the picture
    HeadTracking tracking;    // the head tracker's socket and poses

    // The game device when self is it; null for any other device (whose
    // calls may come on any thread).
    GameDevice* game_device(IDirect3DDevice9* self) const
    {
        if (device == nullptr || device->device != self)
            return nullptr;
        expect_render_thread("A call on the game's device");
        return device.get();
    }
};

// Never destroyed: at DLL unload the game's device and our resources on it
// are long gone, and nothing may be released then.
union LastingSession {
    Session value;
    LastingSession() : value() {}
    ~LastingSession() {}
};
extern LastingSession the_session;
inline Session& session() { return the_session.value; }
