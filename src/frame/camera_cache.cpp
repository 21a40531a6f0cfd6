/*
 * Keeps the current screen's combined matrices and rebuilds them only when camera_generation has
 * moved on since they were made.
 */
#include "frame/camera_cache.h"

#include "frame/render_state.h"

namespace {

CameraProducts products;

}  // namespace

const CameraProducts& camera_products()
{
    if (products.generation == camera_generation)
        return products;
    products.projection = screen_projections[current_screen.value_or(0)];
    products.turn = screen_translation() * screen_rotation();
    // Without an inverse c0_transposed keeps its older contents, so callers must test c0_usable
    // first.
    products.c0_usable = game_projection_invertible;
    if (products.c0_usable)
        products.c0_transposed = glm::transpose(products.projection * products.turn * game_projection_inverse);
    products.c20_transposed = glm::transpose(products.turn);
    products.generation = camera_generation;
    return products;
}
