#include "frame/session.h"

#include "log/log.h"
#include "log/player_messages.h"

LastingSession the_session;

// References are taken once per frame and given back once; a frame may lack
// either half (Present without a scene, a scene without Present).
void FrameState::release_frame_references()
{
    if (saved_render_target != nullptr)
        saved_render_target->Release();
    if (saved_depth_surface != nullptr)
        saved_depth_surface->Release();
    saved_render_target = nullptr;
    saved_depth_surface = nullptr;
}

void OutputRefusal::refuse(UINT refused_width, UINT refused_height, const std::string& reason)
{
    std::string size = std::to_string(refused_width) + " x " + std::to_string(refused_height);
    debug_log("Output of " + size + " refused (" + reason + "): frames pass through on one screen");
    if (refused_width == width && refused_height == height)
        return;
    width = refused_width;
    height = refused_height;
    tell_player("Error", "The screens in Wraparc.toml need a picture of " + size +
                             " pixels, which Direct3D cannot make: " + reason +
                             ".\nThe game runs on one screen until the display is set up again.");
}
