// Whole runs of the simulated game without the plugin: its fixed layout as a
// running process shows it, its picture for its own camera, its observation
// file, its sibling modules, and (with a probe plugin) its side of the plugin
// ABI.
#include <gtest/gtest.h>

#include <cmath>

#include "build_paths.h"
#include "camera.h"
#include "engine_layout.h"
#include "host_image.h"
#include "shaders.h"
#include "stage_reading.h"

namespace {

// Back buffer size of the runs here, none of which sets a resolution that is accepted. The
// expected columns are computed from it.
constexpr int width = 640, height = 360;
constexpr int post_row = 170;    // just above the horizon at 180: posts against the sky
constexpr int object_row = 135;  // the two shader objects float there

// Runs the game once, on first use, and keeps the result for all Alone tests. They share these
// statements, so changing one here can change what several tests expect.
const SimhostResult& alone()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "alone";
        run.with_plugin = false;
        run.with_rbr_rx = true;
        run.statements = {"frames=3", "markers=25", "btb=2", "@1:game_mode=5", "@2:inhibit=1"};
        return run_simhost(run);
    }();
    return result;
}

// Gives each test the shared run as r. A fatal failure in SetUp keeps the test body from running,
// so bodies may dereference first() for records that a good run writes.
class Alone : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(alone().ok()) << alone().describe(); }
    const SimhostResult& r = alone();
};

TEST_F(Alone, ObservationFileIsWellFormedAndComplete)
{
    EXPECT_TRUE(r.bad_lines.empty());
    ASSERT_FALSE(r.observations.empty());
    EXPECT_EQ(r.observations.front()["type"].string, "layout");
    // The end record comes last only if the game wrote its observations through to the finish.
    EXPECT_EQ(r.observations.back()["type"].string, "end");
    std::vector<Json> frames = r.of_type("frame");
    // Guards the indexing below; the frame records must also come in order, numbered from 0.
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[i]["frame"].as_int(), i);
    // These records must occur at least once; first() gives null for a type that never occurs.
    for (const char* type : {"fixed_code", "engine_module", "rx_module", "create_device", "window", "capture"})
        EXPECT_NE(r.first(type), nullptr) << type;
    EXPECT_EQ(r.of_type("vertex_shader").size(), 41u);
    // Without a plugin nothing should write log lines.
    EXPECT_TRUE(r.log_lines().empty());
    EXPECT_TRUE(r.of_type("crash").empty());
}

TEST_F(Alone, FixedRegionCoversTheGameLayoutAndHoldsHookableThunks)
{
    const Json& layout = *r.first("layout");
    EXPECT_TRUE(layout["covers"].boolean);
    // The reserved region may be larger than the layout but must not start after its first address
    // or end before its last.
    EXPECT_LE(layout["region_first_rva"].as_hex(), 0x7E1E0u);
    EXPECT_GE(layout["region_end_rva"].as_hex(), 0x125FC6Cu);
    uint32_t base = layout["module_base"].as_hex();
    EXPECT_NE(base, 0u);

    const Json& code = *r.first("fixed_code");
    const struct {
        const char* name;
        uint32_t rva;
    } thunks[] = {{"render_scene", render_scene_rva}, {"view_fov", set_view_fov_rva}, {"widen_view", widen_view_rva}};
    // Each thunk is the known eight-byte prologue followed by a jump through a cell, and the cell
    // lies directly behind the thunk.
    for (const auto& t : thunks) {
        const Json& bytes = code[t.name];
        ASSERT_EQ(bytes.array.size(), thunk_size) << t.name;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(bytes[i].as_int(), thunk_prologue[i]) << t.name << " byte " << i;
        // Rebuilds the jump's operand from bytes 8 to 11, low byte first: 78 56 34 12 would give
        // 0x12345678.
        uint32_t cell = 0;
        for (int i = 0; i < 4; ++i)
            cell |= uint32_t(bytes[8 + i].as_int()) << (8 * i);
        // The operand is an absolute address, so it has to follow the base the module really has
        // in this run.
        EXPECT_EQ(cell, base + t.rva + thunk_size) << t.name << ": jmp [cell] must read the cell after the thunk";
    }
    EXPECT_EQ(code["camera_chain_cell"].as_hex(), base + camera_chain_rva);
}

TEST_F(Alone, SiblingModulesHoldTheirBytesAndRbrRxSeesEveryCall)
{
    const Json& engine = *r.first("engine_module");
    EXPECT_TRUE(engine["bytes_in_place"].boolean);
    EXPECT_EQ(engine["preferred_base"].as_hex(), engine_preferred_base);
    // Measured from the address where the module was loaded, which need not be its preferred base.
    EXPECT_EQ(engine["patch_site"].as_hex(), engine["module"].as_hex() + engine_probe_rva);

    const Json& rx = *r.first("rx_module");
    EXPECT_TRUE(rx["function_in_place"].boolean);
    EXPECT_EQ(rx["render_target_cell"].as_hex(), rx["module"].as_hex() + rx_render_target_cell_rva);
    EXPECT_EQ(rx["btb_flag"].as_hex(), rx["module"].as_hex() + rx_btb_flag_rva);

    // Surface that each rbr_rx call below must be handed: the game's own render target.
    uint32_t host_target = r.first("create_device")->operator[]("host_render_target").as_hex();
    std::vector<Json> body_calls = r.of_type("rx_body_call");
    // One call for each of the three frames.
    ASSERT_EQ(body_calls.size(), 3u) << "nothing hooks rbr_rx here: every call reaches its body";
    for (const Json& frame : r.of_type("frame")) {
        EXPECT_EQ(frame["rx_calls_made"].as_int(), 1);
        // btb=2 is set in frame 0 only and must still hold in the later frames.
        EXPECT_EQ(frame["btb_flag"].as_int(), 2);
        EXPECT_EQ(frame["patch_site_after"][0].as_int(), 0xB8);
    }
    for (const Json& call : body_calls) {
        EXPECT_EQ(call["surface"].as_hex(), host_target);
        EXPECT_EQ(call["index"].as_int(), 0);
    }
}

// Checks device creation first, then each frame's draws and the scenario fields the game held
// during it.
TEST_F(Alone, EveryDrawLandsInTheGamesOwnTargetAndFieldsFollowTheScenario)
{
    const Json& device = *r.first("create_device");
    EXPECT_EQ(device["result"].as_hex(), 0u);
    EXPECT_EQ(device["params"]["BackBufferWidth"].as_int(), width);
    EXPECT_EQ(device["params"]["hDeviceWindow"].as_hex(), device["focus_window"].as_hex())
        << "Wine fills in the focus window for a NULL device window";
    // "asked" keeps what the game passed in, here NULL, while "params" shows the structure with
    // the device window filled in.
    EXPECT_EQ(device["asked"]["hDeviceWindow"].as_hex(), 0u);
    std::vector<Json> frames = r.of_type("frame");
    // Expected values by frame: game_mode starts at its default 1 and turns to 5 from frame 1 on,
    // and inhibit turns to 1 in frame 2. A statement's value lasts until another replaces it.
    const int modes[] = {1, 5, 5}, inhibits[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const Json& f = frames[i];
        EXPECT_EQ(f["passes"].as_int(), 1);
        ASSERT_EQ(f["draws"].array.size(), 1u);
        EXPECT_EQ(f["draws"][0]["target"].as_hex(), device["host_render_target"].as_hex());
        EXPECT_EQ(f["draws"][0]["count"].as_int(), 9) << "eight stage draws and the HUD";
        EXPECT_EQ(f["failed_draws"].as_int(), 0);
        EXPECT_EQ(f["game_mode"].as_int(), modes[i]);
        EXPECT_EQ(f["inhibit"].as_int(), inhibits[i]);
        // The game alone makes no such call; with the plugin loaded, plugin_run_test.cpp expects
        // one per frame.
        EXPECT_EQ(f["view_fov_calls"].as_int(), 0);
        // No statement sets fov, so the default of 75 stays in the cell.
        EXPECT_EQ(f["fov_cell"].number, 75.0);
    }
}

// Without a plugin the device holds exactly what the game sent, and c0-c3 are
// the transposed product of the view and projection it set.
TEST_F(Alone, ShaderConstantsAndTransformsReachTheDeviceUnchanged)
{
    // Filled from the transforms of frame 0 while the loop compares what was sent with what the
    // device holds in all frames.
    Matrix view{}, projection{};
    for (const Json& t : r.of_type("transform")) {
        EXPECT_EQ(t["sent"].as_floats(), t["device"].as_floats());
        std::vector<float> m = t["sent"].as_floats();
        // State 2 is Direct3D's view transform; the game's only other one here is the projection.
        if (t["frame"].as_int() == 0)
            std::copy(m.begin(), m.end(), (t["state"].as_int() == 2 ? view : projection).begin());
    }
    // Transposed because a vertex shader takes dot products with c0 to c3, so each register must
    // hold a column of the row-vector matrix.
    Matrix expected_c0 = transposed(multiply(view, projection));
    // Counts the uploads compared, so the test cannot pass by finding none.
    int checked = 0;
    for (const Json& c : r.of_type("vs_constants")) {
        EXPECT_EQ(c["sent"].as_floats(), c["device"].as_floats());
        // An upload that starts at register 0 carries the matrix in its first 16 floats, four per
        // register.
        if (c["frame"].as_int() == 0 && c["start"].as_int() == 0) {
            std::vector<float> sent = c["sent"].as_floats();
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(sent[i], expected_c0[i], 1e-5) << i;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5) << "grid, odd posts, markers and the two shader objects";
}

// Where each post should stand for a camera, checked against the picture.
void expect_posts_at_their_columns(const SimhostImage& image, double yaw, double fov)
{
    // Reads one pixel row and keeps the runs of post colours; each post is then looked up among
    // them by its index.
    std::vector<ColourRun> runs = colour_runs(image, post_row, is_post);
    int expected = 0;
    for (int k = 0; k < post_count; ++k) {
        // Post k stands at k * 10 degrees. With yaw 0, post 0 belongs at column 319.5 of 640.
        double column = host_column_for_azimuth(k * 10.0, yaw, fov, width, height);
        // Columns outside 3 to 636, including the negative ones for posts behind the camera, must
        // leave no run at all. Cameras used here should therefore not put a post right at an edge.
        if (column < 3 || column > width - 4) {
            for (const ColourRun& run : runs)
                EXPECT_NE(post_of(run.colour), k) << "post " << k << " should be off screen";
            continue;
        }
        ++expected;
        const ColourRun* found = nullptr;
        for (const ColourRun& run : runs)
            if (post_of(run.colour) == k)
                found = &run;
        // Ends only this helper, not the calling test; the caller goes on after the call.
        ASSERT_NE(found, nullptr) << "post " << k << " missing near column " << column;
        EXPECT_NEAR(found->centre(), column, 1.5) << "post " << k;
    }
    // Also catches a post that shows up twice or is split into two runs, which the lookup above
    // would miss.
    EXPECT_EQ(runs.size(), size_t(expected));
}

TEST_F(Alone, PictureShowsEveryPostAtItsColumnAndTheOtherStageParts)
{
    const SimhostImage& image = r.image;
    // The size must be right before pixels are read at fixed places.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    expect_posts_at_their_columns(image, 0, 75);

    // Looks at row 150, twenty above the post row. The single markers=25 statement must give a
    // single run, at azimuth 25.
    auto marker_runs = colour_runs(image, post_row - 20, [](Rgb8 c) { return is(c, marker_color); });
    ASSERT_EQ(marker_runs.size(), 1u);
    EXPECT_NEAR(marker_runs[0].centre(), host_column_for_azimuth(25, 0, 75, width, height), 1.5);

    for (auto [azimuth, colour] : {std::pair{btb_object_azimuth, btb_object_color},
                                   std::pair{late_object_azimuth, late_object_color}}) {
        // The colour is copied into a capture of its own because C++17 lambdas cannot capture a
        // structured binding.
        auto runs = colour_runs(image, object_row, [c = colour](Rgb8 p) { return is(p, c); });
        ASSERT_EQ(runs.size(), 1u) << "object at " << azimuth;
        EXPECT_NEAR(runs[0].centre(), host_column_for_azimuth(azimuth, 0, 75, width, height), 1.5);
    }
    // Samples the middle of the HUD rectangle.
    EXPECT_TRUE(is(image.at((hud_left + hud_right) / 2, (hud_top + hud_bottom) / 2), hud_color));
    // Sky and ground are told apart by which channel is stronger, not by exact colours.
    Rgb8 sky = image.at(width / 3, 60), ground = image.at(width / 3, height - 10);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);
}

// The game's own camera follows the scenario: heading, and the FOV cell the
// camera kind selects (the camera block's field for kinds 3-5).
TEST(GameCamera, PostsMoveWithHeadingAndTheSelectedFovCell)
{
    // The first two rows set both fov and camera_fov4 to different values, so reading the wrong
    // cell moves the posts. The third changes from kind 5 to kind 3 in frame 1, and the picture
    // must show the later camera.
    const struct {
        std::vector<std::string> statements;
        double yaw, fov;
    } cases[] = {
        {{"yaw=25", "camera_kind=4", "camera_fov4=90", "fov=60"}, 25, 90},
        {{"yaw=-40", "camera_kind=0", "fov=60", "camera_fov4=90"}, -40, 60},
        {{"yaw=180", "camera_kind=5", "camera_fov5=50", "@1:camera_kind=3", "camera_fov3=100"}, 180, 100},
    };
    for (const auto& c : cases) {
        SimhostRun run;
        run.name = "camera";
        run.with_plugin = false;
        run.statements = c.statements;
        // Appended after the rows' own statements, some of which name frame 1: the frame count
        // need not come first.
        run.statements.push_back("frames=2");
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        // Names the failing row by its first statement, the heading.
        SCOPED_TRACE(c.statements[0]);
        expect_posts_at_their_columns(r.image, c.yaw, c.fov);
    }
}

// A heavier scene: each copy of the stage is drawn with matrices and
// constants of its own, a fraction of a pixel off, so the picture stays.
TEST(GameOptions, SceneWeightDrawsTheStageThatManyTimesAndThePictureStays)
{
    constexpr int weight = 3;
    SimhostRun run;
    run.name = "weight";
    run.with_plugin = false;
    run.statements = {"frames=2", "markers=25", "scene_weight=" + std::to_string(weight)};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    for (const Json& f : r.of_type("frame")) {
        ASSERT_EQ(f["draws"].array.size(), 1u);
        // For weight 3 that is 8 * 3 + 1 = 25; the HUD is not repeated.
        EXPECT_EQ(f["draws"][0]["count"].as_int(), 8 * weight + 1) << "eight stage draws per copy and the HUD";
        EXPECT_EQ(f["failed_draws"].as_int(), 0);
    }
    // The c0 uploads made for the post shader in frame 0, in drawing order. Two per copy give six:
    // entries 0 and 1 belong to the first copy, 2 and 3 to the second, 4 and 5 to the third.
    std::vector<std::vector<float>> c0;
    for (const Json& c : r.of_type("vs_constants"))
        if (c["frame"].as_int() == 0 && c["start"].as_int() == 0 && c["shader"].as_int() == post_shader_index)
            c0.push_back(c["sent"].as_floats());  // odd posts and markers, in each copy
    ASSERT_EQ(c0.size(), size_t(2 * weight));
    // Odd posts and markers of the same copy share one matrix.
    EXPECT_EQ(c0[0], c0[1]);
    EXPECT_NE(c0[0], c0[2]) << "the second copy stands elsewhere";
    EXPECT_NE(c0[2], c0[4]) << "and the third elsewhere again";
    // Counts projection transforms (state 3) in frame 0; each copy must set its own.
    int projections = 0;
    for (const Json& t : r.of_type("transform"))
        projections += t["frame"].as_int() == 0 && t["state"].as_int() == 3;
    EXPECT_EQ(projections, weight);
    // The copies' offsets must stay within the 1.5 pixels this check allows.
    expect_posts_at_their_columns(r.image, 0, 75);
}

// Takes away each optional part in one run; the game must still finish, and records about the
// absent parts must be absent too.
TEST(GameOptions, RunsWithoutEngineModuleCameraChainOrEngineObject)
{
    SimhostRun run;
    run.name = "bare";
    run.with_plugin = false;
    run.with_hedgehog = false;
    run.statements = {"frames=2", "camera_chain=0", "engine_object=0", "device_window=window", "msaa=4", "capture=0"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.first("engine_module"), nullptr);
    EXPECT_EQ(r.first("capture"), nullptr);
    // capture=0 leaves no picture to read, so this run is checked by its records only.
    EXPECT_TRUE(r.image.empty());
    const Json& device = *r.first("create_device");
    // With device_window=window the game passes the window itself, so the request already names
    // it; in the Alone run it is NULL.
    EXPECT_EQ(device["asked"]["hDeviceWindow"].as_hex(), device["focus_window"].as_hex());
    EXPECT_EQ(device["params"]["MultiSampleType"].as_int(), 4);
    // The patch site lies in the engine module, which is not there to be read.
    for (const Json& f : r.of_type("frame"))
        EXPECT_FALSE(f.has("patch_site_after"));
}

// A resolution is a start-up key and takes no frame prefix, so the scenario is refused: exit code
// 2 and no observation, not even the layout record.
TEST(GameOptions, ABadScenarioStopsBeforeAnythingRuns)
{
    SimhostRun run;
    run.name = "bad";
    run.with_plugin = false;
    run.statements = {"frames=2", "@1:resolution=10x10"};
    SimhostResult r = run_simhost(run);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.observations.empty());
}

// The probe plugin logs the raw words it receives and draws a known page.
class ProbePlugin : public testing::Test {
protected:
    // One run shared by the ProbePlugin tests, made on first use. The front end is open from frame
    // 0, while the keys are down only in frame 1, and the tests tell the two frames apart by that.
    static const SimhostResult& result()
    {
        static const SimhostResult r = [] {
            SimhostRun run;
            run.name = "probe";
            run.plugin_dll = std::string(WRAPARC_BUILD_DIR) + "\\simhost_probe_plugin.dll";
            run.statements = {"frames=2", "frontend=1", "@1:keys=up+select"};
            return run_simhost(run);
        }();
        return r;
    }
    void SetUp() override { ASSERT_TRUE(result().ok()) << result().describe(); }
    const SimhostResult& r = result();
};

// Compares the raw stack words the probe logged. Up and select end in 01 and the other keys in 00,
// with the upper bytes filled, so a plugin that tests the whole word would see each key as
// pressed.
TEST_F(ProbePlugin, PluginFindsD3d9AlreadyLoadedAndGetsGarbageInBooleanWords)
{
    std::vector<std::string> logs = r.log_lines();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0], "probe: d3d9 loaded");
    // ignored, up, down, left, right, select: only the low bytes mean anything.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "probe: input 5eed0001 a5a5a501 a5a5a500 a5a5a500 a5a5a500 a5a5a501"),
              logs.end());
    // Three different values show that the arguments arrive in order.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "probe: event_e 00000005 00000006 00000007"), logs.end());
    std::vector<Json> inputs;
    for (const Json& call : r.of_type("plugin_call"))
        if (call["name"].string == "handle_frontend_input")
            inputs.push_back(call);
    ASSERT_EQ(inputs.size(), 1u) << "keys only in the frame that has them";
    EXPECT_EQ(inputs[0]["frame"].as_int(), 1);
    EXPECT_EQ(r.first("plugin_name")->operator[]("name").string, "Probe");
}

// The probe opens this box from host_event_a with no owner, so the owner must be recorded as 0 and
// not as the game's window.
TEST_F(ProbePlugin, MessageBoxIsRecordedAndAnswered)
{
    std::vector<Json> boxes = r.of_type("message_box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"].string, "Probe box");
    EXPECT_EQ(boxes[0]["text"].string, "probe text");
    EXPECT_EQ(boxes[0]["owner"].as_hex(), 0u);
    EXPECT_FALSE(boxes[0]["owner_is_host_window"].boolean);
}

// These slots remove their own arguments from the stack. The probe's host_event_b declares none
// although the game passes one word, so 4 bytes stay behind; the other calls must leave 0.
TEST_F(ProbePlugin, StackCheckFindsASlotThatPopsTheWrongAmount)
{
    for (const Json& call : r.of_type("plugin_call")) {
        int expected = call["name"].string == "host_event_b" ? 4 : 0;
        EXPECT_EQ(call["stack_left"].as_int(), expected) << call["name"].string;
    }
}

TEST_F(ProbePlugin, IGameCallsArriveWithTheirArgumentsAndAreDrawn)
{
    std::vector<Json> calls;
    // The page is drawn again in frame 1, so only the calls of frame 0 are compared.
    for (const Json& call : r.of_type("igame"))
        if (call["frame"].as_int() == 0)
            calls.push_back(call);
    // The calls in the order draw_frontend_page makes them; those that carry no text must read as
    // an empty string.
    const struct {
        const char* op;
        std::vector<float> args;
        const char* text;
    } expected[] = {
        {"set_font", {1}, ""},           {"set_menu_color", {4}, ""},       {"draw_text", {65, 49}, "PROBE"},
        {"draw_box", {0, 88, 800, 10}, ""}, {"draw_selection_bar", {0, 300, 440, 21}, ""},
        {"set_color", {0, 1, 0, 1}, ""}, {"set_font", {0}, ""},             {"draw_text", {10, 458}, "footer"},
    };
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i]["op"].string, expected[i].op) << i;
        EXPECT_EQ(calls[i]["args"].as_floats(), expected[i].args) << i;
        EXPECT_EQ(calls[i]["text"].string, expected[i].text) << i;
    }
    // 800x600 front-end space on a 640x360 back buffer: x * 0.8, y * 0.6.
    auto count = [&](int x0, int y0, int x1, int y1, Rgb8 colour) {
        // Counts exact colour matches; the right and bottom bounds are not included.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += r.image.at(x, y) == colour;
        return n;
    };
    // The title at 65, 49 lands at 52, 29 (49 * 0.6 = 29.4). Letters cover only part of the 48 by
    // 9 area, so more than 20 matching pixels are enough.
    EXPECT_GT(count(52, 29, 52 + 48, 29 + 9, {255, 200, 40}), 20) << "the title in menu colour 4";
    // The footer at 10, 458 lands at 8, 274 (458 * 0.6 = 274.8).
    EXPECT_GT(count(8, 274, 8 + 30, 274 + 5, {0, 255, 0}), 10) << "the footer in the explicit colour";
    // This band lies between the box, which ends near row 59, and the selection bar, which starts
    // at row 180, so no green text may appear in it.
    EXPECT_EQ(count(0, 100, 640, 170, {0, 255, 0}), 0);
}

}  // namespace
