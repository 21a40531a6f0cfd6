#include "core/rig.h"
#include "core/angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool positive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

const char* side_name(RigSide side)
{
    switch (side) {
    case RigSide::left:
        return "left";
    case RigSide::right:
        return "right";
    case RigSide::centre:
        break;
    }
    return "centre";
}

// The sizes a screen uses, the side's missing ones taken from the centre.
struct Sizes {
    double width, height, bezel;
};

std::string check_sizes(const RigScreen& screen, const Sizes& fallback, Sizes& sizes)
{
    std::string where = std::string(" of the ") + (screen.rank > 0 ? "outer " : "") + side_name(screen.side) + " screen";
    sizes.width = screen.width_mm.value_or(fallback.width);
    sizes.height = screen.height_mm.value_or(fallback.height);
    sizes.bezel = screen.bezel_mm.value_or(fallback.bezel);
    if (!positive(sizes.width))
        return "width_mm" + where + " must be a positive number of millimetres";
    if (!positive(sizes.height))
        return "height_mm" + where + " must be a positive number of millimetres";
    if (!std::isfinite(sizes.bezel) || sizes.bezel < 0.0)
        return "bezel_mm" + where + " must be zero or a positive number of millimetres";
    return {};
}

FrustumExtents extents_from(double left, double right, double bottom, double top, double distance)
{
    return {left / distance, right / distance, bottom / distance, top / distance};
}

ScreenGeometry centre_geometry(const Rig& rig, const Sizes& sizes)
{
    double left = -rig.eye_x - sizes.width / 2, right = -rig.eye_x + sizes.width / 2;
    double bottom = -rig.eye_y - sizes.height / 2, top = -rig.eye_y + sizes.height / 2;
    double z = rig.eye_distance;
    ScreenGeometry g{};
    g.corners[0] = {left, bottom, z};
    g.corners[1] = {right, bottom, z};
    g.corners[2] = {right, top, z};
    g.corners[3] = {left, top, z};
    g.mount_angle = 0.0;
    g.yaw = 0.0;
    g.plane_distance = z;
    g.extents = extents_from(left, right, bottom, top, z);
    return g;
}

// Where a side monitor is hung, worked in the frame mirrored so that the side
// lies to the right: x' = outward, z forward. The hinge is at (a, d) and the
// neighbour's plane is turned toward the driver by `turned` (radians).
struct Hinge {
    double a, d, turned;
};

Hinge first_hinge(const Rig& rig, const Sizes& centre, double outward)
{
    return {-outward * rig.eye_x + centre.width / 2 + centre.bezel, rig.eye_distance, 0.0};
}

// A side screen from its hinge: the picture runs from `bezel` to `bezel +
// width` along u = (cos t, -sin t) and faces the eye along n = (sin t, cos
// t), t the turn from the centre's plane. Gives the next monitor's hinge, past
// this one's outer frame.
std::string side_geometry(const Rig& rig, const RigScreen& screen, Hinge at, const Sizes& sizes,
                          ScreenGeometry& g, Hinge& next)
{
    const double outward = screen.side == RigSide::right ? 1.0 : -1.0;
    const double a = at.a, d = at.d;
    const std::string where = std::string(" the ") + (screen.rank > 0 ? "outer " : "") + side_name(screen.side) +
                              " screen";
    double t = 0.0;
    if (screen.mount_angle) {
        if (!std::isfinite(*screen.mount_angle))
            return "mount_angle of" + where + " must be a number of degrees";
        t = at.turned + *screen.mount_angle * radians_per_degree;
    } else {
        // Facing: the picture's middle is the plane's point nearest the eye, that
        // is a cos t - d sin t = -(bezel + width / 2). With r = |hinge| and
        // phi = atan2(d, a), a cos t - d sin t = r cos(t + phi); the root with
        // the eye in front of the picture has sin(t + phi) > 0.
        double r = std::hypot(a, d);
        double c = sizes.bezel + sizes.width / 2;
        if (c >= r)
            return where.substr(1) +
                   " cannot face the eye: its picture's middle is farther from the hinge than the eye is";
        t = std::acos(-c / r) - std::atan2(d, a);
    }
    const double cos_t = std::cos(t), sin_t = std::sin(t);
    const double distance = a * sin_t + d * cos_t;
    // Sound frustums need the eye clearly in front of the picture's plane.
    if (!(distance > 1e-6 * rig.eye_distance))
        return "mount_angle of" + where + " turns its picture edge-on or away from the eye";
    // Along u, measured from the foot of the perpendicular from the eye.
    const double hinge = a * cos_t - d * sin_t;
    const double inner = hinge + sizes.bezel, outer = inner + sizes.width;
    const double bottom = -rig.eye_y - sizes.height / 2, top = -rig.eye_y + sizes.height / 2;
    auto along_u = [&](double along) {  // mirrored x' and z of a point on the plane
        double from_hinge = along - hinge;
        return glm::dvec2(a + from_hinge * cos_t, d - from_hinge * sin_t);
    };
    auto edge = [&](double along) {  // eye-space x and z of a vertical picture edge
        glm::dvec2 p = along_u(along);
        return glm::dvec2(outward * p.x, p.y);
    };
    glm::dvec2 near_edge = edge(inner), far_edge = edge(outer);
    // Seen from the eye, a right screen's inner edge is on its left; a left screen's on its right.
    glm::dvec2 left_edge = outward > 0 ? near_edge : far_edge;
    glm::dvec2 right_edge = outward > 0 ? far_edge : near_edge;
    g.corners[0] = {left_edge.x, bottom, left_edge.y};
    g.corners[1] = {right_edge.x, bottom, right_edge.y};
    g.corners[2] = {right_edge.x, top, right_edge.y};
    g.corners[3] = {left_edge.x, top, left_edge.y};
    g.mount_angle = t - at.turned;
    g.yaw = -outward * t;
    g.plane_distance = distance;
    if (outward > 0)
        g.extents = extents_from(inner, outer, bottom, top, distance);
    else
        g.extents = extents_from(-outer, -inner, bottom, top, distance);
    glm::dvec2 beyond = along_u(outer + sizes.bezel);
    next = {beyond.x, beyond.y, t};
    return {};
}

// Hand-edited files can hold any finite numbers. A tangent of 1e6 is 89.99994
// degrees off the monitor's normal; beyond it, or with a picture narrower than
// 1e-6 of its distance, the float projection degenerates.
bool usable(const ScreenGeometry& g)
{
    const FrustumExtents& e = g.extents;
    for (double tangent : {e.left, e.right, e.bottom, e.top})
        if (!(std::abs(tangent) <= 1e6))
            return false;
    return e.right - e.left >= 1e-6 && e.top - e.bottom >= 1e-6 && std::isfinite(g.yaw);
}

}  // namespace

bool rig_mode_on(const Rig& rig)
{
    if (!positive(rig.eye_distance))
        return false;
    auto centre = std::find_if(rig.screens.begin(), rig.screens.end(),
                               [](const RigScreen& s) { return s.side == RigSide::centre; });
    return centre != rig.screens.end() && positive(centre->width_mm.value_or(0.0)) &&
           positive(centre->height_mm.value_or(0.0));
}

RigSolution solve_rig(const Rig& rig)
{
    RigSolution solution;
    if (!positive(rig.eye_distance))
        return {"eye_distance must be a positive number of millimetres", {}};
    if (!std::isfinite(rig.eye_x) || !std::isfinite(rig.eye_y))
        return {"eye_x and eye_y must be numbers of millimetres", {}};
    int count[3][2] = {};
    const RigScreen* centre = nullptr;
    for (const RigScreen& screen : rig.screens) {
        int side = int(screen.side);
        int rank = screen.side == RigSide::centre ? 0 : screen.rank;
        if (rank < 0 || rank > 1)
            return {std::string("a third screen on the ") + side_name(screen.side) +
                        ": a rig has at most two screens each side",
                    {}};
        if (++count[side][rank] > 1)
            return {std::string("two screens ") + (screen.side == RigSide::centre ? "in the centre" : rank == 0 ? "beside the centre on the " : "beyond the first on the ") +
                        (screen.side == RigSide::centre ? "" : side_name(screen.side)),
                    {}};
        if (screen.side == RigSide::centre)
            centre = &screen;
    }
    if (centre == nullptr)
        return {"no centre screen", {}};
    for (int side : {int(RigSide::left), int(RigSide::right)})
        if (count[side][1] > 0 && count[side][0] == 0)
            return {std::string("an outer screen on the ") + side_name(RigSide(side)) + " without one beside the centre",
                    {}};
    Sizes centre_sizes;
    std::string error = check_sizes(*centre, {0.0, 0.0, 0.0}, centre_sizes);
    if (!error.empty())
        return {error, {}};
    solution.screens.resize(rig.screens.size());
    // Each side from the centre outward: a monitor hangs on its inner neighbour.
    Hinge hinges[3] = {{}, first_hinge(rig, centre_sizes, -1.0), first_hinge(rig, centre_sizes, 1.0)};
    for (int rank : {0, 1}) {
        for (std::size_t i = 0; i < rig.screens.size(); ++i) {
            const RigScreen& screen = rig.screens[i];
            ScreenGeometry& g = solution.screens[i];
            if (screen.side == RigSide::centre) {
                if (rank > 0)
                    continue;
                g = centre_geometry(rig, centre_sizes);
            } else {
                if (screen.rank != rank)
                    continue;
                Sizes sizes;
                error = check_sizes(screen, centre_sizes, sizes);
                if (error.empty())
                    error = side_geometry(rig, screen, hinges[int(screen.side)], sizes, g, hinges[int(screen.side)]);
                if (!error.empty())
                    return {error, {}};
            }
            if (!usable(g))
                return {std::string("the measurements of the ") + (screen.rank > 0 ? "outer " : "") +
                            side_name(screen.side) + " screen are out of range",
                        {}};
        }
    }
    return solution;
}

FrustumExtents near_plane_extents(const FrustumExtents& e, float zn)
{
    double n = zn;
    return {e.left * n, e.right * n, e.bottom * n, e.top * n};
}

FrustumExtents target_extents(const FrustumExtents& picture, const ShownRect& shown, double target_width,
                              double target_height)
{
    // Tangents run linearly across the pixels, left to right and top to bottom.
    double per_column = (picture.right - picture.left) / (shown.right - shown.left);
    double per_row = (picture.top - picture.bottom) / (shown.bottom - shown.top);
    return {picture.left - shown.left * per_column, picture.left + (target_width - shown.left) * per_column,
            picture.top - (target_height - shown.top) * per_row, picture.top + shown.top * per_row};
}

glm::mat4 rig_rotation(const ScreenGeometry& screen)
{
    // Columns (cos b, 0, -sin b), (0, 1, 0), (sin b, 0, cos b): glm::rotate about y.
    double c = std::cos(screen.yaw), s = std::sin(screen.yaw);
    return glm::mat4(glm::vec4(float(c), 0, float(-s), 0), glm::vec4(0, 1, 0, 0), glm::vec4(float(s), 0, float(c), 0),
                     glm::vec4(0, 0, 0, 1));
}

glm::mat4 rig_projection(const FrustumExtents& e, float zn, float zf)
{
    // D3DXMatrixPerspectiveOffCenterLH with l, r, b, t at the near plane; the
    // near distance cancels out of the first two rows.
    double n = zn, f = zf;
    double sx = 2.0 / (e.right - e.left), sy = 2.0 / (e.top - e.bottom);
    double ox = (e.left + e.right) / (e.left - e.right), oy = (e.top + e.bottom) / (e.bottom - e.top);
    // Columns here are Direct3D's rows.
    return glm::mat4(glm::vec4(float(sx), 0, 0, 0), glm::vec4(0, float(sy), 0, 0),
                     glm::vec4(float(ox), float(oy), float(f / (f - n)), 1),
                     glm::vec4(0, 0, float(-n * f / (f - n)), 0));
}

namespace {

void widen_extent(const RigSolution& solution, const glm::dvec3& eye, RigExtent& extent)
{
    for (const ScreenGeometry& g : solution.screens) {
        glm::dvec3 corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = g.corners[i] - eye;
        for (const glm::dvec3& corner : corners) {
            double azimuth = std::atan2(corner.x, corner.z);
            extent.left = std::min(extent.left, azimuth);
            extent.right = std::max(extent.right, azimuth);
        }
        // Elevation is extreme on the top and bottom edges, which are level: an
        // edge is steepest where it passes nearest the eye, flattest at an end.
        glm::dvec2 a(corners[3].x, corners[3].z), b(corners[2].x, corners[2].z);
        double nearest = glm::length(a + glm::clamp(-glm::dot(a, b - a) / glm::dot(b - a, b - a), 0.0, 1.0) * (b - a));
        double farthest = std::max(glm::length(a), glm::length(b));
        double top = corners[3].y, bottom = corners[0].y;
        extent.top = std::max(extent.top, std::atan2(top, top >= 0 ? nearest : farthest));
        extent.bottom = std::min(extent.bottom, std::atan2(bottom, bottom <= 0 ? nearest : farthest));
    }
}

}  // namespace

RigExtent rig_extent(const RigSolution& solution)
{
    return rig_extent_within(solution, 0.0);
}

RigExtent rig_extent_within(const RigSolution& solution, double reach)
{
    RigExtent extent{INFINITY, -INFINITY, INFINITY, -INFINITY};
    if (!(reach > 0.0)) {
        widen_extent(solution, glm::dvec3(0.0), extent);
        return extent;
    }
    for (int corner = 0; corner < 8; ++corner)
        widen_extent(solution,
                     glm::dvec3(corner & 1 ? reach : -reach, corner & 2 ? reach : -reach, corner & 4 ? reach : -reach),
                     extent);
    return extent;
}

FrustumExtents extents_from_eye(const ScreenGeometry& screen, const glm::dvec3& eye)
{
    if (eye == glm::dvec3(0.0))
        return screen.extents;
    // Into the monitor's basis, as rig_rotation turns eye space.
    double c = std::cos(screen.yaw), s = std::sin(screen.yaw);
    auto basis = [&](const glm::dvec3& p) { return glm::dvec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z); };
    glm::dvec3 bottom_left = basis(screen.corners[0] - eye), top_right = basis(screen.corners[2] - eye);
    double distance = bottom_left.z;  // every corner lies in the picture's plane
    if (!(distance > 1e-3 * screen.plane_distance))
        return screen.extents;
    return {bottom_left.x / distance, top_right.x / distance, bottom_left.y / distance, top_right.y / distance};
}
