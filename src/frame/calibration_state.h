// What live calibration keeps between frames: the keys' state and the
// overlay's triangles, made again only when what they show changed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <d3d9.h>
#include <glm/glm.hpp>

#include "core/alignment_grid.h"
#include "core/calibration.h"
#include "core/config_record.h"

// Room for five screens' grids and text; the storage is made the first time
// the overlay is shown and kept.
inline constexpr std::size_t overlay_vertex_capacity = 131072;

struct OverlayCache {
    std::unique_ptr<OverlayVertex[]> vertices;
    std::size_t first[max_screens] = {};  // each screen's vertices
    std::size_t count[max_screens] = {};
    // What the vertices were made from.
    glm::mat4 cameras[max_screens] = {glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f)};
    ScreenMapping mappings[max_screens];
    uint32_t generation = 0;  // CalibrationState::generation
    std::size_t screens = 0;
    std::string text;         // one screen's line, its storage reused
    glm::dvec3 eye_offset{0.0};  // the tracked eye the text shows
    bool tracking = false;       // whether it shows one
    IDirect3DVertexBuffer9* written_to = nullptr;  // the buffer that holds them
};

struct Calibration {
    CalibrationState state;
    TunableList list;
    OverlayCache cache;
};
