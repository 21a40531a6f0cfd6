// `wraparc-config angle`: the per-screen "angle" that lets the side pictures
// continue the centre one across the monitors' frames.
//
// The model. Three flat monitors, each picture P mm wide with a frame of
// b mm beside it, stand so that each faces the eye (perpendicular to the line
// from the eye to its centre) at distance d, the side ones touching the centre
// one frame to frame. Seen from the eye a picture then spans
//     theta = 2 atan(P / 2d),
// and neighbouring monitors' centres lie
//     phi = 2 atan((P/2 + b) / d)
// apart, so the two frames between two pictures hide phi - theta.
// The game draws every picture with the centre screen's horizontal field of
// view h (the plugin turns the side cameras by h, so without frames and with
// h = theta the pictures would join exactly). When h = theta, the exact yaw is
// phi: each camera looks where its monitor faces. Otherwise the game world is
// shown scaled in angle by k = h / theta on every monitor, and the model keeps
// that scale across the frames: the side cameras turn by k phi, so the frames
// hide k (phi - theta) of the world, as much as a picture of their angular
// size would show. The configuration's angle is what comes on top of h:
//     angle = k phi - h = h (phi / theta - 1).
#pragma once

#include <cstdint>

#include "core/config.h"

struct MonitorSetup {
    double picture_width_mm = 0;  // P: the visible picture of one monitor
    double bezel_mm = 0;          // b: the frame beside the picture, on one side
    double distance_mm = 0;       // d: eye to the centre picture
    float fov = 75;               // the in-game field of view F, degrees
    int32_t width = 1920;         // the game's resolution
    int32_t height = 1080;
};

struct BezelAngle {
    double rendered_fov = 0;    // h, degrees: the centre screen's horizontal FOV, the plugin's own turn
    double picture_angle = 0;   // theta, degrees
    double monitor_turn = 0;    // phi, degrees: how far each side monitor is turned towards the eye
    double scale = 0;           // k = h / theta
    double yaw = 0;             // k phi, degrees: the side cameras' total yaw
    double angle = 0;           // degrees, for the side screens' "angle" key
    double exact_distance = 0;  // mm at which F is exact (h = theta)
    double exact_fov = 0;       // the in-game F that is exact at distance d
};

// False when the setup is not a usable one (sizes not positive, frame
// negative, F outside (0, 180)).
bool bezel_angle(const MonitorSetup& setup, BezelAngle& result);

// Centre, left and right screens of the game's resolution, the side ones
// turned by angle (rounded to 1e-4 degrees, for a readable file).
Config bezel_config(const MonitorSetup& setup, double angle);
