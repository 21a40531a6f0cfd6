// The game's device made, and reset, as one sequence of named steps:
//
//   ask        what the screens need: the game's parameters completed, the
//              output's parameters, and any refusal the device's limits give
//   make       the device, or its Reset, at the composed size
//   adopt      our record of it: hooks, the screens' resources
//   hand back  the parameters the game holds afterwards
//
// and, when any step is refused, the single-screen fallback: the device as
// the game asked, the refusal told to the player. The detours
// (device_detours.cpp) decide whether a call is the game's and guard it; the
// guard's own fallback, for a step that threw, is here too.
#pragma once

#include <optional>

#include "frame/session.h"
#include "hooks/hook_records.h"

// The game's CreateDevice call as it made it.
struct DeviceRequest {
    IDirect3D9* d3d;
    UINT adapter;
    D3DDEVTYPE type;
    HWND focus_window;
    DWORD behavior_flags;

    HRESULT create(D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) const
    {
        return create_device_hook.trampoline(d3d, adapter, type, focus_window, behavior_flags, params, device);
    }
};

// What a creation has made so far, for the guard's fallback.
struct Creation {
    IDirect3DDevice9* device = nullptr;
    bool own = false;  // made with the game's own parameters
    HRESULT result = D3DERR_INVALIDCALL;
};

// A new device for the game's window: the configuration read again, the
// device made at the composed size when it can be, and a fresh record
// replacing the previous device's (its resources are of no use, its shaders
// are gone with it, the output may have another size).
HRESULT create_game_device(Session& s, const DeviceRequest& request, HWND window, const D3DCAPS9& caps,
                           D3DPRESENT_PARAMETERS& params, Creation& made);

// After a step threw: the game gets a device whatever happened, at worst its
// own on one screen; a composed device half adopted is given back.
HRESULT create_after_failure(Session& s, const DeviceRequest& request, const D3DPRESENT_PARAMETERS& original,
                             D3DPRESENT_PARAMETERS& params, Creation& made);

// What a Reset has done so far, for the guard's fallback.
struct ResetProgress {
    std::optional<HRESULT> reset;    // the device's own answer, once a Reset ran
    bool composed_in_force = false;  // reset at the composed size, its resources not yet all made
};

// Alt-tab and resolution changes reset the device: at the composed size,
// or when it cannot be, as the game asked, for single-screen frames.
HRESULT reset_game_device(Session& s, GameDevice& old, D3DPRESENT_PARAMETERS& params, ResetProgress& progress);

// After a step threw, or for a device that is not the game's: the device's
// answer when it gave one; half a composed Reset is undone and the game's
// own Reset made.
HRESULT reset_after_failure(Session& s, IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params,
                            ResetProgress& progress);

// The parameters that make the device's own swap chain the output: the
// game's, windowed (exclusive fullscreen would keep the picture to one
// monitor's mode), at the composed size of screens, on window, without a
// depth buffer (the game draws into targets of its own size, never into it),
// copying on Present without multisampling (its picture lasts between frames).
D3DPRESENT_PARAMETERS output_parameters(const ResolvedScreens& screens, const D3DPRESENT_PARAMETERS& game,
                                        HWND window);

// Why Direct3D cannot make an output of that size, from the device's stated
// limits; empty when it states none that the size exceeds.
std::string output_limit_refusal(const D3DCAPS9& caps, UINT width, UINT height);
