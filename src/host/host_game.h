// The host's memory that the plugin reads and writes: its game object and
// the camera block behind the pointer chain.
#pragma once

#include <cstddef>
#include <cstdint>

// The game's world is measured in metres: a tracked eye's millimetres become
// view-space units through this.
inline constexpr double world_units_per_mm = 0.001;

#pragma pack(push, 1)
// The object the host's scene-render function is called on.
struct HostGame {
    uint8_t unknown_0[0x70];
    uint8_t view_object[0x300 - 0x70];  // 0x70: embedded object, `this` of the host function at 0x487320
    float near_plane;                   // 0x300: clamped to at least 0.01 by the projection update
    uint8_t unknown_304[0x330 - 0x304];
    float fov;                          // 0x330: field of view in degrees, for camera kinds other than 3..5
    uint8_t unknown_334[0x720 - 0x334];
    int32_t inhibit;                    // 0x720: while non-zero nothing is drawn
    uint8_t unknown_724[0x728 - 0x724];
    int32_t game_mode;                  // 0x728
    uint8_t unknown_72c[0xCF4 - 0x72C];
    uint32_t view_widener;              // 0xCF4: pointer, `this` of the host function at 0x4BF690
};

// The camera block: cell -> +0x758 -> +0x10 -> here.
struct CameraBlock {
    int32_t kind;  // 0x0
    uint8_t unknown_4[0x348 - 0x4];
    float fov_kind3;  // 0x348, degrees
    uint8_t unknown_34c[0x380 - 0x34C];
    float fov_kind4;  // 0x380
    uint8_t unknown_384[0x3B8 - 0x384];
    float fov_kind5;  // 0x3B8
};
#pragma pack(pop)

static_assert(offsetof(HostGame, view_object) == 0x70);
static_assert(offsetof(HostGame, near_plane) == 0x300);
static_assert(offsetof(HostGame, fov) == 0x330);
static_assert(offsetof(HostGame, inhibit) == 0x720);
static_assert(offsetof(HostGame, game_mode) == 0x728);
static_assert(offsetof(HostGame, view_widener) == 0xCF4);
static_assert(offsetof(CameraBlock, fov_kind3) == 0x348);
static_assert(offsetof(CameraBlock, fov_kind4) == 0x380);
static_assert(offsetof(CameraBlock, fov_kind5) == 0x3B8);

inline constexpr uint32_t camera_chain_offset_1 = 0x758;  // pointer at cell value + 0x758
inline constexpr uint32_t camera_chain_offset_2 = 0x10;   // camera block pointer at that + 0x10
