// Device creation through the simulated game: the configuration load, the
// per-screen targets, the wide swap chain and the changed parameters.
#include <gtest/gtest.h>

#include <regex>

#include "support/simhost_harness.h"

namespace {

// Each test fills a SimhostRun with statements and perhaps a configuration, passes it to
// run_simhost and judges the SimhostResult: its typed JSON records, log lines, exit code and the
// configuration text left afterwards. Render targets are known from the log alone: the lines with
// the creation prefix are picked in logged order, then reduced to samples and size. The tests
// cover three unequal screens, multisampling per screen, a device that cannot be created and a
// start without a configuration.
std::vector<std::string> target_lines(const SimhostResult& r)
{
    std::vector<std::string> lines;
    for (const std::string& line : r.log_lines()) {
        if (line.rfind("[Wraparc] create_render_target:", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// "msaa: N w: W h: H" of one create_render_target line.
std::string sizes_of(const std::string& line)
{
    std::smatch m;
    // The pattern is anchored on the newline that log lines keep. A match has four entries, the
    // whole and three groups, so "msaa: 4 w: 640 h: 360" gives "4 640x360"; a line that does not
    // match comes back whole and shows up in the failed comparison.
    std::regex_search(line, m, std::regex("msaa: (-?\\d+) w: (\\d+) h: (\\d+)\\n$"));
    return m.size() == 4 ? m[1].str() + " " + m[2].str() + "x" + m[3].str() : "unparsed: " + line;
}

// Keys are left out on purpose: screen 1 has no height and screen 2 no size at all, so both must
// be completed from the host's back buffer.
constexpr const char* three_screens_1280_between =
    "[[screen]]\nprimary = true\nx = 1920\nw = 2560\nh = 1440\n"  // the file's size loses to the back buffer
    "[[screen]]\nx = 0\nw = 1280\n"
    "[[screen]]\nx = 3200\n";

TEST(DeviceCreation, CompletesSizesAndWidensTheHostsParameters)
{
    SimhostRun run;
    run.name = "sizes";
    run.statements = {"frames=2", "width=1920", "height=1080"};
    run.config = three_screens_1280_between;
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();

    const Json* created = r.first("create_device");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ((*created)["result"].as_hex(), 0u);
    // The host's request is the baseline: only the fields the wide swap chain needs may differ
    // from it.
    const Json& asked = (*created)["asked"];
    const Json& params = (*created)["params"];
    EXPECT_EQ(params["BackBufferWidth"].as_int(), 1920 + 1280 + 1920);
    EXPECT_EQ(params["BackBufferHeight"].as_int(), 1080);
    EXPECT_EQ(params["hDeviceWindow"].as_hex(), (*created)["focus_window"].as_hex());
    for (const char* kept : {"BackBufferFormat", "BackBufferCount", "MultiSampleType", "MultiSampleQuality",
                             "SwapEffect", "Windowed", "EnableAutoDepthStencil", "AutoDepthStencilFormat", "Flags",
                             "FullScreen_RefreshRateInHz", "PresentationInterval"})
        EXPECT_EQ(params[kept].number, asked[kept].number) << kept;

    // Every screen's targets have its own size: the centre the host's, screen 1 its 1280 columns.
    ASSERT_EQ(target_lines(r).size(), 3u);
    // The order is that of the [[screen]] tables. With a 1920x1080 back buffer, screen 0 drops its
    // 2560x1440, screen 1 keeps its width and gains a height, and screen 2 takes both.
    const char* sizes[] = {"0 1920x1080", "0 1280x1080", "0 1920x1080"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sizes_of(target_lines(r)[i]), sizes[i]) << "screen " << i;

    // The window covers the whole swap chain, from the leftmost screen.
    const Json* window = r.first("window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ((*window)["left"].as_int(), 0);
    EXPECT_EQ((*window)["right"].as_int() - (*window)["left"].as_int(), 5120);
    EXPECT_EQ((*window)["bottom"].as_int() - (*window)["top"].as_int(), 1080);

    // Completion changes the record in force, never the file.
    EXPECT_EQ(r.config_after, three_screens_1280_between);
    EXPECT_TRUE(r.of_type("message_box").empty());
}

TEST(DeviceCreation, MultisamplingStaysOnTheCentreScreenWhenAsked)
{
    struct Case {
        const char* switch_line;
        std::vector<std::string> expected;
    } cases[] = {
        {"anti_alias_center_screen_only = true\n", {"4 640x360", "0 640x360", "0 640x360"}},
        {"anti_alias_center_screen_only = false\n", {"4 640x360", "4 640x360", "4 640x360"}},
    };
    for (const Case& c : cases) {
        SimhostRun run;
        run.name = "msaa";
        run.statements = {"frames=2", "msaa=4"};
        // The switch must come before the first [[screen]], since a TOML key after a table header
        // belongs to that table. No screen is marked primary, so the first one, at x = 640 between
        // the others, acts as the centre.
        run.config = std::string(c.switch_line) + "[[screen]]\nx = 640\n[[screen]]\nx = 0\n[[screen]]\nx = 1280\n";
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        std::vector<std::string> sizes;
        for (const std::string& line : target_lines(r))
            sizes.push_back(sizes_of(line));
        EXPECT_EQ(sizes, c.expected) << c.switch_line;
        // The swap chain keeps the host's own multisampling either way.
        EXPECT_EQ((*r.first("create_device"))["params"]["MultiSampleType"].as_int(), 4) << c.switch_line;
        for (const Json& frame : r.of_type("frame"))
            EXPECT_EQ(frame["present_result"].as_hex(), 0u);
    }
}

TEST(DeviceCreation, AFailedCreateDeviceIsLoggedOnceAndLoadsNothing)
{
    SimhostRun run;
    run.name = "fail";
    run.statements = {"frames=1", "bad_device=1"};
    SimhostResult r = run_simhost(run);
    EXPECT_NE(r.exit_code, 0) << "the host gives up without a device";
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE((*r.first("create_device"))["result"].as_hex(), 0u);
    EXPECT_EQ(r.log_lines(), (std::vector<std::string>{"[Wraparc] Hooking DirectX\n",
                                                       "[Wraparc] GetDeviceCaps failed: HRESULT 8876086C\n",
                                                       "[Wraparc] CreateDevice failed: HRESULT 8876086C\n"}));
    EXPECT_EQ(r.config_after, "") << "no configuration was loaded, so none was created";
    EXPECT_TRUE(r.of_type("message_box").empty());
}

TEST(DeviceCreation, FirstStartWritesTheDefaultFileAndRunsOneScreen)
{
    SimhostRun run;
    run.name = "first";
    run.statements = {"frames=2"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    // The text must match byte for byte: CRLF line ends, keys in alphabetical order within each
    // part, no newline at the end. Its w and h are the host's 640x360 back buffer.
    EXPECT_EQ(r.config_after,
              "anti_alias_center_screen_only = true\r\nside_monitors_half_hz = true\r\n"
              "side_monitors_half_hz_btb_only = true\r\n\r\n[[screen]]\r\nangle = 0.0\r\ncropx = 0\r\ncropy = 0\r\n"
              "fov = 0.0\r\nh = 360\r\nprimary = true\r\ntranslatex = 0.0\r\ntranslatey = 0.0\r\n"
              "translatez = 0.0\r\nw = 640\r\nx = 0\r\ny = 0");
    // One screen: the swap chain has the host's own size, and nothing about rbr_rx happens.
    EXPECT_EQ((*r.first("create_device"))["params"]["BackBufferWidth"].as_int(), 640);
    EXPECT_EQ(target_lines(r).size(), 1u);
    EXPECT_TRUE(r.of_type("rx_body_call").empty());
    EXPECT_TRUE(r.of_type("message_box").empty());
    for (const std::string& line : r.log_lines())
        EXPECT_EQ(line.find("rbr_rx"), std::string::npos) << line;
    for (const Json& frame : r.of_type("frame"))
        EXPECT_EQ(frame["passes"].as_int(), 1);
}

}  // namespace
