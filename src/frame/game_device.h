// One game device and what we made for it: its targets, the output's back
// buffer, the screens resolved for its size. The creation sequence
// (device/device_creation.cpp) makes the record and asks it for its
// resources; a new device for the game's window, or a Reset of the game's
// device, replaces it whole. Defined here, below the device layer, because
// every frame detour reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

#include "core/config.h"
#include "core/layout.h"

inline constexpr uint32_t recorded_shader_limit = 40;

// The host's first forty vertex shaders on a device, for the BTB filter. No
// references held; a Reset keeps them (shaders survive it), a new device
// starts afresh (the old pointers may be reused by unrelated objects).
struct VertexShaderRecords {
    IDirect3DVertexShader9* shaders[recorded_shader_limit] = {};
    uint32_t count = 0;  // every shader the host made through the hook

    void record(IDirect3DVertexShader9* shader);
    bool is_recorded(const IDirect3DVertexShader9* shader) const;  // plain pointer comparison
    bool is_last(const IDirect3DVertexShader9* shader) const;      // the fortieth, once there are forty
};

struct ScreenTarget {
    IDirect3DSurface9* depth_surface = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // A scaled screen's colour target is this texture's only level (surface),
    // stretched into the output by a textured quad; null: a plain target, copied.
    IDirect3DTexture9* texture = nullptr;
};

class GameDevice {
public:
    GameDevice(IDirect3DDevice9* device, HWND window) : device(device), window(window) {}
    GameDevice(const GameDevice&) = delete;
    GameDevice& operator=(const GameDevice&) = delete;
    ~GameDevice() { release_resources(); }

    // Creates every screen's targets at its own size and render scale and the
    // game's own at screen 0's size, with the formats and multisampling of
    // made (the game's parameters), takes the device's own back buffer and
    // binds the game's targets. Returns "", or why not (for the user), with
    // nothing left made; each failed call is logged with its code.
    std::string make_resources(const Config& config, const D3DPRESENT_PARAMETERS& made);

    // Gives back the targets and the output's back buffer: every
    // default-pool resource of ours, as a Reset requires.
    void release_resources() noexcept;

    // Ready for multi-screen frames: the output exists and the device is not lost.
    bool ready() const;

    IDirect3DDevice9* device;                          // the game's; no reference of ours
    HWND window;                                       // the game's window, which shows the output
    // The output is the device's own swap chain, made at the composed size:
    // its back buffer, one reference.
    IDirect3DSurface9* output_back_buffer = nullptr;
    // The game's own target and depth surface at its size: bound outside the
    // passes, as its back buffer was, and never shown, so that what it draws
    // in frames without passes (inhibited ones) stays off the monitors.
    ScreenTarget host_target;
    std::vector<ScreenTarget> screen_targets;          // one per screen
    // The output's back buffer keeps its picture across Present: a side
    // screen's part needs copying only after that screen was drawn again.
    bool output_stale[max_screens] = {true, true, true, true, true};
    ResolvedScreens screens;                           // the configuration for this back buffer
    UINT host_width = 0, host_height = 0;              // the size the host asked for
    UINT handed_width = 0, handed_height = 0;          // the composed size we wrote back in its place
    VertexShaderRecords vertex_shaders;
    IDirect3DStateBlock9* overlay_state = nullptr;     // the device's state around the alignment overlay, once shown
    IDirect3DVertexBuffer9* overlay_vertices = nullptr;  // the overlay's triangles, written when they change
    // The device's values of exactly the states the scaled screens' quads
    // set, captured before them and applied after; recorded when first needed.
    IDirect3DStateBlock9* quad_state = nullptr;
    IDirect3DPixelShader9* quad_shader = nullptr;  // the quads' texture copy, made with their state block
};

