// Products of the current camera, combined once per pass or projection change,
// so that each rewritten shader upload costs one 4x4 product.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

extern uint32_t camera_generation;  // bumped by camera_changed()

struct CameraProducts {
    glm::mat4 projection;           // the current screen's entry of the projection table
    glm::mat4 turn;                 // translation · rotation
    glm::mat4 c0_transposed;        // (projection · turn · inverse host projection)ᵀ
    glm::mat4 c20_transposed;       // turnᵀ
    bool c0_usable = false;         // a usable inverse of the host's projection exists
    uint32_t generation = 0;
};

// The products for the current state, recomputed only when it changed.
const CameraProducts& camera_products();
