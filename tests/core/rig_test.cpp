// The rig's cameras against the monitors themselves: each rig is built here
// again as physical rectangles, and a ray from the eye through each monitor
// gives the pixel that the screen's matrices must give.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/rig.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double pixels_x = 1920, pixels_y = 1080;  // every screen's target
constexpr float near_distance = 0.5f, far_distance = 10000.0f;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}

double degrees(double radians)
{
    return radians * 180.0 / pi;
}

// The worked rig: pictures 597 x 335.8 mm, 10 mm frames, the eye 650 mm away.
RigScreen centre_screen()
{
    return {RigSide::centre, 597.0, 335.8, 10.0, std::nullopt};
}

Rig worked_rig(std::optional<double> mount, double eye_x = 0.0)
{
    return {650.0, eye_x, 0.0,
            {centre_screen(), {RigSide::left, {}, {}, {}, mount}, {RigSide::right, {}, {}, {}, mount}}};
}

// Five monitors: two each side, the outer ones facing the eye on the left and
// turned 30 degrees from the inner one's plane on the right; the outer left one
// a portrait monitor.
Rig five_rig()
{
    return {650.0, 0.0, 0.0,
            {centre_screen(),
             {RigSide::left, {}, {}, {}, 45.0},
             {RigSide::right, {}, {}, {}, 45.0},
             {RigSide::left, 335.8, 597.0, 10.0, std::nullopt, 1},
             {RigSide::right, 520.0, 300.0, 7.0, 30.0, 1}}};
}

// Unequal monitors, the eye off to the right and below the middle.
Rig mixed_rig()
{
    return {700.0, 100.0, -40.0,
            {centre_screen(), {RigSide::left, 527.0, 296.5, 12.0, std::nullopt},
             {RigSide::right, 520.0, 300.0, 7.0, 35.0}}};
}

// A monitor's picture, its corners named as the eye sees them.
struct Monitor {
    glm::dvec3 bottom_left, bottom_right, top_right, top_left;
};

// Top-down construction: the hinge beyond the centre picture's frame (or, for
// an outer monitor, beyond its inner neighbour's outer frame), then the side
// monitor's frame and picture running away from it, turned toward the driver
// by `mount` degrees from the plane it hangs on.
struct SideLayout {
    glm::dvec2 hinge, along;  // (x, z); along points away from the centre
    double width, height, bezel;
    double turned;  // degrees from the centre's plane
};

double facing_mount(const Rig& rig, const RigScreen& screen);

SideLayout side_layout(const Rig& rig, const RigScreen& screen, double mount)
{
    const RigScreen& centre = rig.screens[0];
    bool right = screen.side == RigSide::right;
    SideLayout s;
    s.turned = mount;
    double centre_half = *centre.width_mm / 2 + *centre.bezel_mm;
    s.hinge = {-rig.eye_x + (right ? centre_half : -centre_half), rig.eye_distance};
    if (screen.rank > 0) {
        const RigScreen* inner = nullptr;
        for (const RigScreen& other : rig.screens)
            if (other.side == screen.side && other.rank == 0)
                inner = &other;
        SideLayout in = side_layout(rig, *inner, inner->mount_angle ? *inner->mount_angle : facing_mount(rig, *inner));
        s.hinge = in.hinge + (2 * in.bezel + in.width) * in.along;
        s.turned = in.turned + mount;
    }
    double t = radians(s.turned);
    s.along = right ? glm::dvec2(std::cos(t), -std::sin(t)) : glm::dvec2(-std::cos(t), -std::sin(t));
    s.width = screen.width_mm.value_or(*centre.width_mm);
    s.height = screen.height_mm.value_or(*centre.height_mm);
    s.bezel = screen.bezel_mm.value_or(*centre.bezel_mm);
    return s;
}

Monitor side_monitor(const Rig& rig, const SideLayout& s, bool right)
{
    glm::dvec2 inner = s.hinge + s.bezel * s.along, outer = s.hinge + (s.bezel + s.width) * s.along;
    glm::dvec2 left_edge = right ? inner : outer, right_edge = right ? outer : inner;
    double bottom = -rig.eye_y - s.height / 2, top = -rig.eye_y + s.height / 2;
    return {{left_edge.x, bottom, left_edge.y}, {right_edge.x, bottom, right_edge.y},
            {right_edge.x, top, right_edge.y}, {left_edge.x, top, left_edge.y}};
}

// Facing the eye, found by bisection: the eye-to-middle vector is square to
// the picture exactly when the middle is the plane's point nearest the eye.
double facing_mount(const Rig& rig, const RigScreen& screen)
{
    auto off_square = [&](double mount) {
        SideLayout s = side_layout(rig, screen, mount);
        glm::dvec2 middle = s.hinge + (s.bezel + s.width / 2) * s.along;
        return glm::dot(middle, s.along);
    };
    double low = 0.0, high = 150.0;
    EXPECT_GT(off_square(low), 0.0);
    EXPECT_LT(off_square(high), 0.0);
    for (int i = 0; i < 100; ++i) {
        double mid = (low + high) / 2;
        (off_square(mid) > 0 ? low : high) = mid;
    }
    return low;
}

struct PhysicalScreen {
    Monitor monitor;
    double mount = 0.0;  // degrees
};

PhysicalScreen physical_screen(const Rig& rig, const RigScreen& screen)
{
    if (screen.side == RigSide::centre) {
        double left = -rig.eye_x - *screen.width_mm / 2, right = -rig.eye_x + *screen.width_mm / 2;
        double bottom = -rig.eye_y - *screen.height_mm / 2, top = -rig.eye_y + *screen.height_mm / 2;
        double z = rig.eye_distance;
        return {{{left, bottom, z}, {right, bottom, z}, {right, top, z}, {left, top, z}}, 0.0};
    }
    double mount = screen.mount_angle ? *screen.mount_angle : facing_mount(rig, screen);
    return {side_monitor(rig, side_layout(rig, screen, mount), screen.side == RigSide::right), mount};
}

// Where the ray from the eye along `direction` meets the picture, as parts of
// its width and height from its top left corner; none when it misses.
std::optional<glm::dvec2> ray_cast(const Monitor& m, const glm::dvec3& direction)
{
    glm::dvec3 right = m.bottom_right - m.bottom_left, up = m.top_left - m.bottom_left;
    // t direction = bottom_left + a right + b up
    glm::dmat3 system(right, up, -direction);
    if (std::abs(glm::determinant(system)) < 1e-12)
        return std::nullopt;
    glm::dvec3 solution = glm::inverse(system) * -m.bottom_left;
    double a = solution.x, b = solution.y, t = solution.z;
    if (t <= 0 || a < 0 || a > 1 || b < 0 || b > 1)
        return std::nullopt;
    return glm::dvec2(a, 1 - b);
}

// The whole target shown, or a part of it (a screen with a crop or of its own size).
const ShownRect whole_target{0, 0, pixels_x, pixels_y};
const ShownRect cropped{300, 20, 1900, 920};

glm::dvec2 target_pixel(const ShownRect& shown, const glm::dvec2& on_picture)
{
    return {shown.left + on_picture.x * (shown.right - shown.left),
            shown.top + on_picture.y * (shown.bottom - shown.top)};
}

// The host's camera: turned and moved in the world, so that world directions
// go through the host's view before the screen's matrices.
const glm::mat4 host_view = glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 1, 0)) *
                            glm::rotate(glm::mat4(1.0f), -0.12f, glm::vec3(1, 0, 0)) *
                            glm::translate(glm::mat4(1.0f), glm::vec3(-120.0f, -35.0f, 800.0f));

glm::vec4 world_point(const glm::dvec3& eye_direction, double range)
{
    return glm::inverse(host_view) * glm::vec4(glm::vec3(eye_direction * range), 1.0f);
}

struct Projected {
    glm::dvec2 pixel;
    double w;
};

Projected project(const ScreenGeometry& g, const glm::vec4& world, const ShownRect& shown = whole_target)
{
    FrustumExtents extents = target_extents(g.extents, shown, pixels_x, pixels_y);
    glm::vec4 clip = rig_projection(extents, near_distance, far_distance) * rig_rotation(g) * host_view * world;
    double x = clip.x / clip.w, y = clip.y / clip.w;
    return {{(x + 1) / 2 * pixels_x, (1 - y) / 2 * pixels_y}, clip.w};
}

bool inside(const Projected& p, double margin, const ShownRect& shown = whole_target)
{
    return p.w > 0 && p.pixel.x > shown.left + margin && p.pixel.x < shown.right - margin &&
           p.pixel.y > shown.top + margin && p.pixel.y < shown.bottom - margin;
}

struct RayCase {
    const char* name;
    Rig rig;
};

std::vector<RayCase> ray_cases()
{
    return {{"facing", worked_rig(std::nullopt)},
            {"mount 60", worked_rig(60.0)},
            {"mount 45", worked_rig(45.0)},
            {"eye 100 mm right", worked_rig(std::nullopt, 100.0)},
            {"mixed monitors", mixed_rig()},
            {"five monitors", five_rig()}};
}

// Directions over the whole rig: each that meets a monitor lands on its ray's
// pixel on that screen, and each that meets a frame or nothing lands on no screen.
void check_directions(const Rig& rig, const ShownRect& shown)
{
    RigSolution solution = solve_rig(rig);
    ASSERT_EQ(solution.error, "");
    ASSERT_EQ(solution.screens.size(), rig.screens.size());
    std::vector<PhysicalScreen> physical;
    for (const RigScreen& screen : rig.screens)
        physical.push_back(physical_screen(rig, screen));
    std::vector<int> hits(physical.size(), 0);
    int frame_hits = 0;
    double worst = 0.0;
    for (double azimuth = -170.0; azimuth <= 170.0; azimuth += 0.5)
        for (double elevation = -25.0; elevation <= 25.0; elevation += 2.5) {
            double a = radians(azimuth), e = radians(elevation);
            glm::dvec3 direction(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a));
            glm::vec4 world = world_point(direction, 5000.0);
            bool any = false;
            for (std::size_t i = 0; i < physical.size(); ++i) {
                std::optional<glm::dvec2> on_picture = ray_cast(physical[i].monitor, direction);
                Projected got = project(solution.screens[i], world, shown);
                if (on_picture) {
                    any = true;
                    ++hits[i];
                    ASSERT_GT(got.w, 0.0);
                    double error = glm::length(got.pixel - target_pixel(shown, *on_picture));
                    worst = std::max(worst, error);
                    EXPECT_LT(error, 0.5) << "screen " << i << " at " << azimuth << ", " << elevation;
                } else {
                    EXPECT_FALSE(inside(got, 0.5, shown)) << "screen " << i << " at " << azimuth << ", " << elevation;
                }
            }
            // Between the pictures at eye height only frames are seen.
            if (!any && std::abs(elevation) < 10.0 && std::abs(azimuth) < 60.0)
                ++frame_hits;
        }
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_GT(hits[i], 200) << "screen " << i;
    EXPECT_GT(frame_hits, 0);
    EXPECT_LT(worst, 0.02);  // float matrices: far below the half-pixel goal
}

// Also where the screens show only a part of their targets (a crop, or a
// screen of its own size).
TEST(Rig, WorldDirectionsLandOnTheRayCastPixel)
{
    for (const RayCase& c : ray_cases()) {
        SCOPED_TRACE(c.name);
        check_directions(c.rig, whole_target);
        SCOPED_TRACE("cropped");
        check_directions(c.rig, cropped);
    }
}

// The geometry itself: corners, solved angles, the near plane parallel to the
// picture (its corners on the clip square's corners at depth 0).
TEST(Rig, CornersAnglesAndNearPlaneMatchTheMonitors)
{
    for (const RayCase& c : ray_cases()) {
        SCOPED_TRACE(c.name);
        RigSolution solution = solve_rig(c.rig);
        ASSERT_EQ(solution.error, "");
        for (std::size_t i = 0; i < c.rig.screens.size(); ++i) {
            PhysicalScreen physical = physical_screen(c.rig, c.rig.screens[i]);
            const ScreenGeometry& g = solution.screens[i];
            const glm::dvec3 expected[4] = {physical.monitor.bottom_left, physical.monitor.bottom_right,
                                            physical.monitor.top_right, physical.monitor.top_left};
            for (int k = 0; k < 4; ++k)
                EXPECT_LT(glm::length(g.corners[k] - expected[k]), 1e-9) << "screen " << i << " corner " << k;
            EXPECT_NEAR(degrees(g.mount_angle), physical.mount, 1e-9) << "screen " << i;
            FrustumExtents near = near_plane_extents(g.extents, near_distance);
            const float zn = near_distance;
            const glm::vec3 near_corners[4] = {{near.left, near.bottom, zn}, {near.right, near.bottom, zn},
                                               {near.right, near.top, zn}, {near.left, near.top, zn}};
            glm::mat4 camera = rig_projection(g.extents, near_distance, far_distance) * rig_rotation(g);
            const glm::vec2 clip_corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                glm::dvec3 on_near = expected[k] * (double(near_distance) / g.plane_distance);
                glm::vec4 turned = rig_rotation(g) * glm::vec4(glm::vec3(on_near), 1.0f);
                EXPECT_LT(glm::length(glm::vec3(turned) - near_corners[k]), 1e-6) << "screen " << i << " corner " << k;
                glm::vec4 clip = camera * glm::vec4(glm::vec3(on_near), 1.0f);
                EXPECT_NEAR(clip.x / clip.w, clip_corners[k].x, 1e-5) << "screen " << i << " corner " << k;
                EXPECT_NEAR(clip.y / clip.w, clip_corners[k].y, 1e-5) << "screen " << i << " corner " << k;
                EXPECT_NEAR(clip.z / clip.w, 0.0, 1e-4) << "screen " << i << " corner " << k;
                glm::dvec3 on_far = expected[k] * (double(far_distance) / g.plane_distance);
                glm::vec4 far = camera * glm::vec4(glm::vec3(on_far), 1.0f);
                EXPECT_NEAR(far.z / far.w, 1.0, 1e-5);
            }
        }
    }
}

// The numbers of the worked rig, computed by hand: tangents of the frustum's
// sides (left, right, bottom, top), the angles and the plane distances.
TEST(Rig, WorkedNumbers)
{
    struct Expected {
        double mount, distance;
        FrustumExtents extents;
    };
    struct Case {
        const char* name;
        Rig rig;
        Expected centre, left, right;
    } cases[] = {
        {"facing", worked_rig(std::nullopt), {0, 650, {-0.4592, 0.4592, -0.2583, 0.2583}},
         {50.78, 650, {-0.4592, 0.4592, -0.2583, 0.2583}}, {50.78, 650, {-0.4592, 0.4592, -0.2583, 0.2583}}},
        {"mount 60", worked_rig(60.0), {0, 650, {-0.4592, 0.4592, -0.2583, 0.2583}},
         {60, 592.2, {-0.3349, 0.6732, -0.2835, 0.2835}}, {60, 592.2, {-0.6732, 0.3349, -0.2835, 0.2835}}},
        {"mount 45", worked_rig(45.0), {0, 650, {-0.4592, 0.4592, -0.2583, 0.2583}},
         {45, 677.8, {-0.5393, 0.3415, -0.2477, 0.2477}}, {45, 677.8, {-0.3415, 0.5393, -0.2477, 0.2477}}},
        // The eye 100 mm right: the right hinge is nearer, so that monitor turns less.
        {"eye 100 mm right", worked_rig(std::nullopt, 100.0), {0, 650, {-0.6131, 0.3054, -0.2583, 0.2583}},
         {55.84, std::nan(""), {std::nan(""), std::nan(""), std::nan(""), std::nan("")}},
         {44.65, std::nan(""), {std::nan(""), std::nan(""), std::nan(""), std::nan("")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigSolution solution = solve_rig(c.rig);
        ASSERT_EQ(solution.error, "");
        const Expected* expected[3] = {&c.centre, &c.left, &c.right};
        for (int i = 0; i < 3; ++i) {
            const ScreenGeometry& g = solution.screens[std::size_t(i)];
            const Expected& e = *expected[i];
            EXPECT_NEAR(degrees(g.mount_angle), e.mount, 0.005) << "screen " << i;
            if (!std::isnan(e.distance)) {
                EXPECT_NEAR(g.plane_distance, e.distance, 0.05) << "screen " << i;
            }
            const double got[4] = {g.extents.left, g.extents.right, g.extents.bottom, g.extents.top};
            const double want[4] = {e.extents.left, e.extents.right, e.extents.bottom, e.extents.top};
            for (int k = 0; k < 4; ++k)
                if (!std::isnan(want[k])) {
                    EXPECT_NEAR(got[k], want[k], 0.00005) << "screen " << i << " side " << k;
                }
            if (i != 0 && !c.rig.screens[std::size_t(i)].mount_angle) {
                EXPECT_NEAR(g.extents.left, -g.extents.right, 1e-12) << "facing is symmetric";
                EXPECT_NEAR(g.extents.bottom, -g.extents.top, 1e-12) << "facing is symmetric";
            }
        }
        // The side cameras turn toward their monitors: the left one left.
        EXPECT_GT(solution.screens[1].yaw, 0.0);
        EXPECT_NEAR(solution.screens[1].yaw, solution.screens[1].mount_angle, 1e-15);
        EXPECT_NEAR(solution.screens[2].yaw, -solution.screens[2].mount_angle, 1e-15);
    }
    // The centre's field of view, 49.33 x 28.97 degrees.
    const FrustumExtents& centre = solve_rig(worked_rig(std::nullopt)).screens[0].extents;
    EXPECT_NEAR(degrees(std::atan(centre.right) - std::atan(centre.left)), 49.33, 0.005);
    EXPECT_NEAR(degrees(std::atan(centre.top) - std::atan(centre.bottom)), 28.97, 0.005);
    EXPECT_NEAR(degrees(2 * std::atan((597.0 / 2 + 10) / 650)), 50.78, 0.005);
    // Today's side camera, turned by the centre's field of view with the
    // centre's frustum, errs by the frames' angle on a facing monitor and by
    // 4.5 degrees at a 60-degree monitor's outer edge.
    double plain_yaw = std::atan(centre.right) - std::atan(centre.left);
    EXPECT_NEAR(degrees(solve_rig(worked_rig(std::nullopt)).screens[2].mount_angle - plain_yaw), 1.45, 0.005);
    const ScreenGeometry& at_60 = solve_rig(worked_rig(60.0)).screens[2];
    double outer_edge = at_60.mount_angle + std::atan(at_60.extents.right);
    EXPECT_NEAR(degrees(outer_edge - (plain_yaw + std::atan(centre.right))), 4.5, 0.05);
}

// A straight world line passing behind the right seam: on each screen it is a
// straight line, and both, carried over the frames on the physical monitors,
// meet the hinge at the same height.
TEST(Rig, WorldLineContinuesAcrossTheSeam)
{
    for (const RayCase& c : ray_cases()) {
        SCOPED_TRACE(c.name);
        const Rig& rig = c.rig;
        RigSolution solution = solve_rig(rig);
        ASSERT_EQ(solution.error, "");
        PhysicalScreen centre = physical_screen(rig, rig.screens[0]);
        PhysicalScreen right = physical_screen(rig, rig.screens[2]);
        SideLayout layout = side_layout(rig, rig.screens[2], right.mount);
        // From 60 mm inside the centre picture's edge, 50 mm up, 3 m out, to
        // 60 mm inside the side picture, 70 mm down, 7 m out.
        glm::dvec3 a = centre.monitor.top_right + glm::dvec3(-60, -117.9, 0);
        glm::dvec3 on_side = right.monitor.bottom_left + glm::dvec3(60 * layout.along.x, 97.9, 60 * layout.along.y);
        glm::dvec3 from = glm::normalize(a) * 3000.0, to = glm::normalize(on_side) * 7000.0;

        auto physical_point = [](const Monitor& m, const glm::dvec2& pixel) {
            return m.bottom_left + (pixel.x / pixels_x) * (m.bottom_right - m.bottom_left) +
                   (1 - pixel.y / pixels_y) * (m.top_left - m.bottom_left);
        };
        // Each screen's points as (distance from the hinge along the picture, height).
        std::vector<glm::dvec2> on_centre, on_right;
        int behind_frames = 0;
        for (int k = 0; k <= 400; ++k) {
            glm::dvec3 point = from + (to - from) * (k / 400.0);
            glm::vec4 world = world_point(point, 1.0);
            Projected pc = project(solution.screens[0], world), pr = project(solution.screens[2], world);
            if (inside(pc, 0.0)) {
                glm::dvec3 p = physical_point(centre.monitor, pc.pixel);
                on_centre.push_back({layout.hinge.x - p.x, p.y});
            } else if (inside(pr, 0.0)) {
                glm::dvec3 p = physical_point(right.monitor, pr.pixel);
                on_right.push_back({glm::dot(glm::dvec2(p.x, p.z) - layout.hinge, layout.along), p.y});
            } else {
                ++behind_frames;
            }
        }
        ASSERT_GT(on_centre.size(), 20u);
        ASSERT_GT(on_right.size(), 20u);
        EXPECT_GT(behind_frames, 0);
        // Height where the straight line through a screen's points meets the hinge.
        auto at_hinge = [](const std::vector<glm::dvec2>& points) {
            glm::dvec2 first = points.front(), last = points.back();
            for (const glm::dvec2& p : points) {
                double along_line = first.y + (last.y - first.y) * (p.x - first.x) / (last.x - first.x);
                EXPECT_NEAR(p.y, along_line, 0.01) << "not straight at " << p.x;
            }
            return first.y - (last.y - first.y) * first.x / (last.x - first.x);
        };
        EXPECT_NEAR(at_hinge(on_centre), at_hinge(on_right), 0.05);
    }
}

// An outer monitor's mount angle is its turn from its inner neighbour's
// plane: at 0 it continues that plane past both frames, and it meets the
// neighbour at the outer edges of their frames whatever the angle.
TEST(Rig, AnOuterMonitorHangsOnItsInnerNeighbour)
{
    for (double mount : {0.0, 30.0, 60.0}) {
        SCOPED_TRACE(mount);
        Rig rig = five_rig();
        rig.screens[4].mount_angle = mount;
        RigSolution solution = solve_rig(rig);
        ASSERT_EQ(solution.error, "");
        const ScreenGeometry &inner = solution.screens[2], &outer = solution.screens[4];
        EXPECT_NEAR(degrees(inner.yaw - outer.yaw), mount, 1e-9) << "turned further right by its mount angle";
        EXPECT_NEAR(degrees(outer.mount_angle), mount, 1e-9);
        // Seen from above, inner picture edge to hinge to outer picture edge:
        // the two frames, 10 and 7 mm.
        auto top_down = [](const glm::dvec3& p) { return glm::dvec2(p.x, p.z); };
        glm::dvec2 inner_edge = top_down(inner.corners[1]), outer_edge = top_down(outer.corners[0]);
        glm::dvec2 along_inner = glm::normalize(inner_edge - top_down(inner.corners[0]));
        glm::dvec2 hinge = inner_edge + 10.0 * along_inner;
        EXPECT_NEAR(glm::length(outer_edge - hinge), 7.0, 1e-9);
        glm::dvec2 along_outer = glm::normalize(top_down(outer.corners[1]) - outer_edge);
        EXPECT_NEAR(glm::dot(along_inner, along_outer), std::cos(radians(mount)), 1e-9);
        EXPECT_LT(glm::length(hinge + 7.0 * along_outer - outer_edge), 1e-9);
    }
    // Facing: the outer left portrait monitor's middle is the foot of the perpendicular.
    RigSolution solution = solve_rig(five_rig());
    const FrustumExtents& e = solution.screens[3].extents;
    EXPECT_NEAR(e.left, -e.right, 1e-9);
    EXPECT_NEAR(e.top - e.bottom, 597.0 / solution.screens[3].plane_distance, 1e-9) << "portrait: 597 mm high";
}

TEST(Rig, UnusableRigsSayWhy)
{
    auto with = [](auto change) {
        Rig rig = worked_rig(std::nullopt);
        change(rig);
        return rig;
    };
    struct Case {
        Rig rig;
        bool mode_on;
        std::string error;
    } cases[] = {
        {with([](Rig& r) { r.eye_distance = 0; }), false, "eye_distance must be a positive number of millimetres"},
        {with([](Rig& r) { r.eye_distance = std::nan(""); }), false,
         "eye_distance must be a positive number of millimetres"},
        {with([](Rig& r) { r.screens[0].width_mm.reset(); }), false,
         "width_mm of the centre screen must be a positive number of millimetres"},
        {with([](Rig& r) { r.screens[0].height_mm = -1.0; }), false,
         "height_mm of the centre screen must be a positive number of millimetres"},
        {with([](Rig& r) { r.screens[0].height_mm = INFINITY; }), false,
         "height_mm of the centre screen must be a positive number of millimetres"},
        {with([](Rig& r) { r.eye_x = INFINITY; }), true, "eye_x and eye_y must be numbers of millimetres"},
        {with([](Rig& r) { r.screens[1].bezel_mm = -2.0; }), true,
         "bezel_mm of the left screen must be zero or a positive number of millimetres"},
        {with([](Rig& r) { r.screens[2].width_mm = 0.0; }), true,
         "width_mm of the right screen must be a positive number of millimetres"},
        {with([](Rig& r) { r.screens[2].mount_angle = std::nan(""); }), true,
         "mount_angle of the right screen must be a number of degrees"},
        {with([](Rig& r) { r.screens[2].mount_angle = 150.0; }), true,
         "mount_angle of the right screen turns its picture edge-on or away from the eye"},
        {with([](Rig& r) { r.eye_distance = 50; r.screens[1].width_mm = 2000.0; }), true,
         "the left screen cannot face the eye: its picture's middle is farther from the hinge than the eye is"},
        {with([](Rig& r) { r.screens[1].side = RigSide::right; }), true,
         "two screens beside the centre on the right"},
        {with([](Rig& r) { r.screens[0].side = RigSide::left; }), false,
         "two screens beside the centre on the left"},
        {with([](Rig& r) { r.screens[1].rank = 1; }), true, "an outer screen on the left without one beside the centre"},
        {with([](Rig& r) { r.screens[1].rank = 2; }), true,
         "a third screen on the left: a rig has at most two screens each side"},
        {with([](Rig& r) { r.screens.push_back(r.screens[0]); }), true, "two screens in the centre"},
        {with([](Rig& r) { r.screens.erase(r.screens.begin()); }), false, "no centre screen"},
        {with([](Rig& r) { r.eye_distance = 1e-310; }), true, "the measurements of the centre screen are out of range"},
        {with([](Rig& r) { r.screens[0].height_mm = 1e-5; }), true,
         "the measurements of the centre screen are out of range"},
        {with([](Rig& r) { r.screens[2].width_mm = 1e308; r.screens[2].mount_angle = 0.0; }), true,
         "the measurements of the right screen are out of range"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig_mode_on(c.rig), c.mode_on) << c.error;
        RigSolution solution = solve_rig(c.rig);
        EXPECT_EQ(solution.error, c.error);
        EXPECT_TRUE(solution.screens.empty()) << c.error;
    }
    // Frames of zero, a centre alone, a mount angle on the centre (unused) are fine.
    Rig alone{650.0, 0.0, 0.0, {{RigSide::centre, 597.0, 335.8, std::nullopt, std::nan("")}}};
    EXPECT_TRUE(rig_mode_on(alone));
    EXPECT_EQ(solve_rig(alone).error, "");
    EXPECT_EQ(solve_rig(alone).screens[0].mount_angle, 0.0);
}

// The rig's extent against the monitors sampled point by point: it covers
// them all and is no wider than they are.
TEST(Rig, ExtentCoversEveryPicture)
{
    std::vector<RayCase> cases = ray_cases();
    Rig eye_below = worked_rig(45.0);  // every picture wholly above the eye
    eye_below.eye_y = -200.0;
    cases.push_back({"eye below", eye_below});
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RigExtent extent = rig_extent(solve_rig(c.rig));
        RigExtent sampled{INFINITY, -INFINITY, INFINITY, -INFINITY};
        for (const RigScreen& screen : c.rig.screens) {
            Monitor m = physical_screen(c.rig, screen).monitor;
            for (int i = 0; i <= 200; ++i)
                for (int j = 0; j <= 200; ++j) {
                    glm::dvec3 p = m.bottom_left + (i / 200.0) * (m.bottom_right - m.bottom_left) +
                                   (j / 200.0) * (m.top_left - m.bottom_left);
                    double azimuth = std::atan2(p.x, p.z), elevation = std::atan2(p.y, std::hypot(p.x, p.z));
                    sampled = {std::min(sampled.left, azimuth), std::max(sampled.right, azimuth),
                               std::min(sampled.bottom, elevation), std::max(sampled.top, elevation)};
                }
        }
        EXPECT_NEAR(extent.left, sampled.left, 1e-9);
        EXPECT_NEAR(extent.right, sampled.right, 1e-9);
        EXPECT_LE(extent.bottom, sampled.bottom);
        EXPECT_GE(extent.top, sampled.top);
        EXPECT_NEAR(extent.bottom, sampled.bottom, 1e-5);
        EXPECT_NEAR(extent.top, sampled.top, 1e-5);
    }
    // A facing side monitor spans its mount angle plus and minus the centre's half angle.
    RigExtent facing = rig_extent(solve_rig(worked_rig(std::nullopt)));
    EXPECT_NEAR(degrees(facing.right), 50.78 + degrees(std::atan(0.4592)), 0.01);
}

}  // namespace
