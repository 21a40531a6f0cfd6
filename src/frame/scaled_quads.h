// A scaled screen's picture stretched into its place in the output by one
// textured quad. Its target is a render-target texture: a filtered
// StretchRect of a 320x180 target onto 640x360 costs 3.2 ms on llvmpipe,
// the same stretch drawn as a quad 0.95 ms. Screens at full size keep the
// plain copy, which is cheaper still.
#pragma once

#include <d3d9.h>

#include "core/config_record.h"
#include "frame/session.h"

// The quads of one composition: the device's values of the states they set
// are captured before the first (which also binds the output) and applied
// again when it ends, so the game's state is as it was.
class ScaledQuads {
public:
    explicit ScaledQuads(GameDevice& game) : game_(game) {}
    ScaledQuads(const ScaledQuads&) = delete;
    ScaledQuads& operator=(const ScaledQuads&) = delete;
    ~ScaledQuads() { finish(); }

    // The part `source` of target's texture onto `dest` in the output, with filter.
    void draw(const ScreenTarget& target, const RECT& source, const RECT& dest, ScaleFilter filter);
    // Ends the scene and gives the game its states back; later draws start again.
    void finish();

private:
    bool begin();

    GameDevice& game_;
    bool begun_ = false;
};
