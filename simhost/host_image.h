// The simulated game's fixed memory layout: the objects the plugin reads by
// offset, and the code and data it expects at fixed offsets of the executable.
// Modelled on its own, from the plugin's point of view only: the plugin's
// headers are never included here, so a layout slip on either side shows.
#pragma once

#include <cstddef>
#include <cstdint>

// Offsets from the executable's module base (never assume base 0x400000).
inline constexpr uint32_t render_scene_rva = 0x7E1E0;   // thiscall on the game object, no args
inline constexpr uint32_t set_view_fov_rva = 0x87320;   // thiscall on game+0x70, one float
inline constexpr uint32_t widen_view_rva = 0xBF690;     // thiscall on *(game+0xCF4), one float
inline constexpr uint32_t camera_chain_rva = 0x125FC68;  // pointer cell: root -> +0x758 -> +0x10 -> camera
inline constexpr uint32_t fixed_region_first_rva = render_scene_rva;
inline constexpr uint32_t fixed_region_end_rva = camera_chain_rva + 4;

// The thunk shape every fixed function gets: mov edi,edi; push ebp;
// mov ebp,esp (a clean 5-byte prologue, as hot-patchable MSVC code has);
// pop ebp; jmp [cell]. The cell follows the thunk.
inline constexpr uint8_t thunk_prologue[8] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25};
inline constexpr size_t thunk_size = 12;

#pragma pack(push, 1)

// The game object the scene-render function is called on.
struct GameObject {
    uint8_t head[0x70];
    uint8_t view_object[0x10];      // 0x70: the 0x87320 function's `this`
    uint8_t gap_80[0x300 - 0x80];
    float near_plane;               // 0x300
    uint8_t gap_304[0x330 - 0x304];
    float fov;                      // 0x330: degrees, used for camera kinds other than 3, 4, 5
    uint8_t gap_334[0x720 - 0x334];
    int32_t inhibit;                // 0x720: non-zero while nothing is to be drawn
    uint8_t gap_724[4];
    int32_t game_mode;              // 0x728
    uint8_t gap_72c[0xCF4 - 0x72C];
    void* engine_object;            // 0xCF4: the 0xBF690 function's `this`
    uint8_t tail[0x100];
};
static_assert(offsetof(GameObject, view_object) == 0x70);
static_assert(offsetof(GameObject, near_plane) == 0x300);
static_assert(offsetof(GameObject, fov) == 0x330);
static_assert(offsetof(GameObject, inhibit) == 0x720);
static_assert(offsetof(GameObject, game_mode) == 0x728);
static_assert(offsetof(GameObject, engine_object) == 0xCF4);

// The camera block at the end of the chain from the pointer cell.
struct CameraBlock {
    int32_t kind;                   // 0x0
    uint8_t gap_4[0x348 - 0x4];
    float fov_kind3;                // 0x348
    uint8_t gap_34c[0x380 - 0x34C];
    float fov_kind4;                // 0x380
    uint8_t gap_384[0x3B8 - 0x384];
    float fov_kind5;                // 0x3B8
    uint8_t tail[0x40];
};
static_assert(offsetof(CameraBlock, fov_kind3) == 0x348);
static_assert(offsetof(CameraBlock, fov_kind4) == 0x380);
static_assert(offsetof(CameraBlock, fov_kind5) == 0x3B8);

struct CameraOwner {
    uint8_t gap[0x10];
    CameraBlock* camera;            // 0x10
};
static_assert(offsetof(CameraOwner, camera) == 0x10);

struct CameraRoot {
    uint8_t gap[0x758];
    CameraOwner* owner;             // 0x758
};
static_assert(offsetof(CameraRoot, owner) == 0x758);

#pragma pack(pop)

// The FOV in degrees the game's own camera uses: the camera block's field for
// kinds 3, 4 and 5, the game object's cell otherwise.
float selected_fov(const GameObject& game, const CameraBlock* camera);

// Where the fixed region landed in this process (RVA of its first and one past
// its last byte).
struct FixedRegion {
    uintptr_t module_base;
    uint32_t first_rva;
    uint32_t end_rva;
};

FixedRegion fixed_region();
bool fixed_region_covers_layout(const FixedRegion& region);

// Makes the region executable and writes the three thunks and their cells.
// Returns false (and says why on stderr) when it cannot.
bool install_fixed_code(void* render_scene, void* set_view_fov, void* widen_view);

// The running address of an RVA of this executable.
void* host_rva(uint32_t rva);

// Points the camera chain cell at `root`, or clears it.
void set_camera_chain(CameraRoot* root);
