// Composition rectangles, size completion and the half-rate rule.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/projection.h"

namespace {

ScreenConfig screen(int32_t x, int32_t w = 0, int32_t h = 0)
{
    ScreenConfig s;
    s.x = x;
    s.w = w;
    s.h = h;
    return s;
}

TEST(Layout, SizeCompletionAndOutputWidth)
{
    std::vector<ScreenConfig> screens = {screen(0, 2560, 1440), screen(1920, 1280), screen(3200, 0, 720)};
    complete_screen_sizes(screens, 1920, 1080);
    EXPECT_EQ(screens[0].w, 1920);  // the back buffer wins over the file
    EXPECT_EQ(screens[0].h, 1080);
    EXPECT_EQ(screens[1].w, 1280);
    EXPECT_EQ(screens[1].h, 1080);
    EXPECT_EQ(screens[2].w, 1920);
    EXPECT_EQ(screens[2].h, 720);
    EXPECT_EQ(output_width(screens), 5120u);
}

TEST(Layout, OffsetPutsTheLeftmostScreenAtColumnZero)
{
    struct Case {
        std::vector<int32_t> xs;
        int32_t offset;
        std::size_t leftmost;
    } cases[] = {
        {{0, 1920, 3840}, 0, 0},
        {{100, 2020, 3940}, -100, 0},
        {{0, -1920, 1920}, 1920, 1},
        {{500, -20, -20}, 20, 1},  // the first of equals
    };
    for (const Case& c : cases) {
        std::vector<ScreenConfig> screens;
        for (int32_t x : c.xs)
            screens.push_back(screen(x, 1920, 1080));
        EXPECT_EQ(composition_offset(screens), c.offset);
        EXPECT_EQ(leftmost_screen(screens), c.leftmost);
    }
}

TEST(Layout, CentreLeftRightExample)
{
    std::vector<ScreenConfig> screens = {screen(0, 1920, 1080), screen(-1920, 1920, 1080), screen(1920, 1920, 1080)};
    int32_t offset = composition_offset(screens);
    EXPECT_EQ(dest_rect(screens[0], offset), (PixelRect{1920, 0, 3840, 1080}));
    EXPECT_EQ(dest_rect(screens[1], offset), (PixelRect{0, 0, 1920, 1080}));
    EXPECT_EQ(dest_rect(screens[2], offset), (PixelRect{3840, 0, 5760, 1080}));
    EXPECT_EQ(output_width(screens), 5760u);
}

// A screen's targets are its own size, scaled; composition copies all of
// them (the crop moves the camera's picture instead) into the screen's place.
TEST(Layout, TargetsTakeTheScreensOwnSizeAndScale)
{
    struct Case {
        double scale;
        TargetSize target;
        bool filtered;
    } cases[] = {
        {1.0, {1280, 1024}, false}, {0.5, {640, 512}, true},  {0.3, {384, 307}, true},
        {0.25, {320, 256}, true},   {0.2, {1280, 1024}, false}, {1.5, {1280, 1024}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ScreenConfig s = screen(1920, 1280, 1024);
        s.cropx = 100;
        s.cropy = 50;
        s.render_scale = c.scale;
        EXPECT_EQ(target_size(s), c.target);
        EXPECT_EQ(source_rect(s), (PixelRect{0, 0, int32_t(c.target.width), int32_t(c.target.height)}));
        EXPECT_EQ(dest_rect(s, 0), (PixelRect{1920, 0, 3200, 1024}));
        EXPECT_EQ(scaled(s), c.filtered);
    }
    ScreenConfig tiny = screen(0, 3, 1);
    tiny.render_scale = 0.25;
    EXPECT_EQ(target_size(tiny), (TargetSize{1, 1})) << "never a target of no pixels";
}

TEST(Layout, PixelCostAgainstFullScale)
{
    std::vector<ScreenConfig> screens = {screen(640, 640, 360), screen(0, 640, 360), screen(1280, 640, 360)};
    screens[1].render_scale = screens[2].render_scale = 0.5;
    PixelCost cost = pixel_cost(screens);
    EXPECT_EQ(cost.full, 3u * 640 * 360);
    EXPECT_EQ(cost.rendered, 640u * 360 + 2u * 320 * 180);
}

TEST(Layout, HandEditedExtremesDoNotOverflow)
{
    ScreenConfig s = screen(INT32_MAX, INT32_MAX, INT32_MAX);
    s.cropx = INT32_MAX;
    EXPECT_EQ(source_rect(s).right, INT32_MAX);
    EXPECT_EQ(dest_rect(s, INT32_MAX).right, INT32_MAX);
    EXPECT_EQ(composition_offset({screen(INT32_MIN)}), INT32_MAX);
    EXPECT_EQ(output_width({screen(0, -5), screen(0, 3)}), 0u);
}

TEST(Layout, HalfRateTable)
{
    struct Case {
        bool half_hz, btb_only, btb;
        bool leaves_out_skip;  // whether the screen named by skip is left out
    } cases[] = {
        {false, false, false, false}, {false, true, true, false}, {true, false, false, true},
        {true, false, true, true},    {true, true, false, false}, {true, true, true, true},
    };
    for (const Case& c : cases) {
        Config config;
        config.side_monitors_half_hz = c.half_hz;
        config.side_monitors_half_hz_btb_only = c.btb_only;
        for (int32_t skip : {1, 2}) {
            EXPECT_EQ(half_rate_leaves_out(skip, skip, config, c.btb), c.leaves_out_skip);
            EXPECT_FALSE(half_rate_leaves_out(0, skip, config, c.btb));  // the centre always draws
            EXPECT_FALSE(half_rate_leaves_out(3 - skip, skip, config, c.btb));
        }
    }
}

// Five screens at half rate: the left ones (1, 3) are left out one frame, the
// right ones (2, 4) the next, so each side screen is drawn every second frame
// and the centre every frame.
TEST(Layout, HalfRateOnFiveScreensDrawsEachSideEverySecondFrame)
{
    Config config;
    config.side_monitors_half_hz = true;
    config.side_monitors_half_hz_btb_only = false;
    int32_t skip = 1;
    int drawn[5] = {}, last_drawn[5] = {-1, -1, -1, -1, -1};
    for (int frame = 0; frame < 6; ++frame) {
        std::string which;
        for (int32_t i = 0; i < 5; ++i) {
            if (half_rate_leaves_out(i, skip, config, false))
                continue;
            which += std::to_string(i);
            EXPECT_LE(frame - last_drawn[i], i == 0 ? 1 : 2) << "screen " << i;
            last_drawn[i] = frame;
            ++drawn[i];
        }
        EXPECT_EQ(which, frame % 2 == 0 ? "024" : "013") << "frame " << frame;
        skip = skip == 2 ? 1 : 2;
    }
    EXPECT_EQ(drawn[0], 6);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_EQ(drawn[i], 3) << "screen " << i;
}

// The output is as high as the lowest screen's bottom: portrait sides beside
// a landscape centre, a lowered screen; each screen keeps its own size.
TEST(Layout, OutputHeightFromTheLowestScreen)
{
    auto at = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        ScreenConfig s;
        s.x = x, s.y = y, s.w = w, s.h = h;
        return s;
    };
    EXPECT_EQ(output_height({at(0, 0, 640, 360)}), 360u);
    EXPECT_EQ(output_height({at(0, 140, 640, 360), at(-360, 0, 360, 640), at(640, 0, 360, 640)}), 640u);
    EXPECT_EQ(output_height({at(0, 0, 640, 360), at(-640, 100, 640, 360)}), 460u);
    EXPECT_EQ(output_height({}), 0u);
    Config config;
    config.screens = {at(0, 140, 0, 0), at(-360, 0, 360, 640), at(640, 0, 360, 640), at(-720, 0, 360, 640),
                      at(1000, 200, 360, 360)};
    ResolvedScreens r;
    resolve_screens(config, 640, 360, 75.0f, 1, r);
    EXPECT_EQ(r.output_width, 640u + 4 * 360);
    EXPECT_EQ(r.output_height, 640u);
    EXPECT_EQ(r.screens[1].h, 640) << "a portrait screen keeps its height";
    EXPECT_EQ(dest_rect(r.screens[0], composition_offset(r.screens)), (PixelRect{720, 140, 1360, 500}));
    EXPECT_EQ(dest_rect(r.screens[4], composition_offset(r.screens)), (PixelRect{1720, 200, 2080, 560}));
}

// The resolved screens keep the file's record apart: zero sizes complete from
// the back buffer, the side screens turn by screen 0's horizontal field of
// view once the host's is known, and the record itself stays as read.
TEST(Layout, ResolvedScreensComeFromTheFileTheBackBufferAndTheFieldOfView)
{
    Config config;
    config.screens = {screen(640, 0, 0), screen(0, 0, 0), screen(1280, 400, 0)};
    const Config as_read = config;
    ResolvedScreens resolved;
    resolve_screens(config, 640, 360, 0.0f, 1, resolved);
    EXPECT_EQ(config, as_read);
    ASSERT_EQ(resolved.screens.size(), 3u);
    EXPECT_EQ(resolved.screens[1].w, 640);
    EXPECT_EQ(resolved.screens[2].w, 400);
    EXPECT_EQ(resolved.screens[2].h, 360);
    EXPECT_EQ(resolved.output_width, 640u + 640u + 400u);
    EXPECT_EQ(resolved.output_height, 360u);
    for (double yaw : resolved.yaw_offset)
        EXPECT_EQ(yaw, 0.0) << "no field of view yet: every camera looks ahead";

    const ScreenConfig* storage = resolved.screens.data();
    resolve_screens(config, 480, 270, 75.0f, 1, resolved);  // a Reset to a smaller size, then a frame
    EXPECT_EQ(resolved.screens.data(), storage) << "no new storage: frames allocate nothing";
    EXPECT_EQ(resolved.screens[1].w, 480) << "the zero follows the game";
    EXPECT_EQ(resolved.screens[2].w, 400);
    EXPECT_EQ(resolved.output_width, 480u + 480u + 400u);
    // 75 degrees over 4:3 is 56.25 degrees vertically; at 16:9 that is 90 degrees across.
    EXPECT_EQ(resolved.yaw_offset[0], 0.0);
    EXPECT_NEAR(resolved.yaw_offset[1] * 180.0 / 3.141592653589793, 87.08, 0.01);
    EXPECT_EQ(resolved.yaw_offset[2], resolved.yaw_offset[1]);
}

}  // namespace
