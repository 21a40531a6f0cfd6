// The physical rig: monitors measured in millimetres and the eye in front of
// them, turned into each screen's exact camera. Pure: GLM and the standard library.
//
// Eye space is Direct3D's camera space, the eye at the origin: x right, y up,
// z forward, in millimetres. The centre picture's middle is at
// (-eye_x, -eye_y, eye_distance). Monitors meet at the outer edges of their
// frames: from the centre picture's edge come its frame, the hinge (a vertical
// line in the pictures' front plane), the side monitor's frame and its picture,
// turned about the hinge toward the driver by the mount angle. A second
// monitor on a side meets the first one the same way: from the first one's
// outer picture edge come its frame, the hinge, the second one's frame and
// picture, turned toward the driver by its mount angle against the first one's
// plane. Side pictures share the centre picture's vertical middle.
//
// Matrices follow core/projection.h: Direct3D's 16 floats taken unchanged as
// a GLM matrix, so GLM's column j is Direct3D's row j.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

enum class RigSide { centre, left, right };

struct RigScreen {
    RigSide side = RigSide::centre;
    // The visible picture and the frame at the edge that meets a neighbour. A
    // side screen without one takes the centre's; the centre's frame defaults to 0.
    std::optional<double> width_mm, height_mm, bezel_mm;
    // Degrees the monitor is turned toward the driver from its inner
    // neighbour's plane (the centre's for the first monitor of a side); none:
    // turned to face the eye. Unused on the centre.
    std::optional<double> mount_angle;
    int32_t rank = 0;  // on a side: 0 beside the centre, 1 beyond that one
};

struct Rig {
    double eye_distance = 0.0;  // eye to the centre picture's plane
    double eye_x = 0.0;         // the eye's offset right of the centre picture's middle
    double eye_y = 0.0;         // and above it
    std::vector<RigScreen> screens;  // one centre, at most one screen of each rank each side, in any order
};

// Tangents of the frustum's sides at unit distance along the monitor's normal:
// left and bottom are negative when that edge lies left of or below the foot
// of the perpendicular from the eye.
struct FrustumExtents {
    double left, right, bottom, top;
};

struct ScreenGeometry {
    // The picture's corners in eye space as seen from the eye: bottom left,
    // bottom right, top right, top left.
    glm::dvec3 corners[4];
    double mount_angle;     // radians toward the driver from the inner neighbour's plane, as used (solved
                            // when facing); 0 for the centre
    double yaw;             // radians about y into the monitor's basis; positive looks left, as yaw_rotation
    double plane_distance;  // mm from the eye to the picture's plane
    FrustumExtents extents;
};

struct RigSolution {
    std::string error;  // empty when the rig is usable; else why not, naming the key
    std::vector<ScreenGeometry> screens;  // in the order of Rig::screens
};

// Rig mode's condition: eye_distance and the centre's width_mm and height_mm
// positive and finite. solve_rig says which one fails.
bool rig_mode_on(const Rig& rig);

// Every screen's geometry, or the reason the rig cannot be used.
RigSolution solve_rig(const Rig& rig);

// The extents scaled to the near plane, which is parallel to the picture at zn from the eye.
FrustumExtents near_plane_extents(const FrustumExtents& extents, float zn);

// The part of the render target that the monitor shows (the screen's source
// rectangle), in target pixels from its top left corner.
struct ShownRect {
    double left, top, right, bottom;
};

// The extents of the whole target such that the shown part holds exactly the
// picture's extents: the frame to project with when a screen crops its target
// or shows a target of another size. The identity when it shows all of it.
FrustumExtents target_extents(const FrustumExtents& picture, const ShownRect& shown, double target_width,
                              double target_height);

// Eye space into the monitor's basis: the rotation by `yaw` about y (glm::rotate's sign).
glm::mat4 rig_rotation(const ScreenGeometry& screen);

// Left-handed off-centre perspective for the extents, near zn, far zf,
// Direct3D's depth range: the extents fill clip space's [-1, 1] square.
glm::mat4 rig_projection(const FrustumExtents& extents, float zn, float zf);

// What the whole rig shows, in radians seen from the eye: azimuths (atan2(x, z),
// left negative) of the leftmost and rightmost picture edge, elevations of the
// lowest and highest picture point. What a widened view must cover.
struct RigExtent {
    double left, right, bottom, top;
};
RigExtent rig_extent(const RigSolution& solution);

// The same for every eye within `reach` mm of the rig's eye along each axis
// (a tracked head): the union over the box's corners, where each angle is
// extreme (atan2 of a fixed point is monotonic in each of the eye's coordinates).
RigExtent rig_extent_within(const RigSolution& solution, double reach);

// The picture's extents seen from an eye at `eye` in the rig's eye space: the
// monitor stays where it is, so only the frustum moves. The solved extents
// when eye is the origin; those too when the eye is not clearly in front of
// the picture.
FrustumExtents extents_from_eye(const ScreenGeometry& screen, const glm::dvec3& eye);
