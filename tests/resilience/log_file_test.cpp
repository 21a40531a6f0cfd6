// Plugins\Wraparc.log through the simulated game: the first lines a player's
// report needs, a refused Direct3D call with its code once, the level from
// [log], the run before kept as Wraparc.log.1; and the engine patch refused
// for another build's code, the picture still right.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/project_info.h"
#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr double host_fov = 75.0;

// The file's lines without their time stamp: "info    Hooking DirectX".
std::vector<std::string> file_lines(const SimhostResult& r)
{
    // Static, so the pattern is built once and not on each call. It takes the trailing space with
    // it: "2027-01-01 10:00:00.000 info    the run before" leaves "info    the run before".
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < r.log_file.size()) {
        std::size_t end = r.log_file.find("\r\n", start);
        // A last line without its line ending still counts. End is then the text's size, so start
        // lands two past it and the loop stops.
        if (end == std::string::npos)
            end = r.log_file.size();
        std::string line = r.log_file.substr(start, end - start);
        std::smatch m;
        // A line without a stamp is kept under a prefix of its own, so that it fails every
        // comparison with "info    " or "error   " instead of passing as a good line. The suffix
        // points into line, hence the copy by str().
        lines.push_back(std::regex_search(line, m, stamp) ? m.suffix().str() : "unstamped: " + line);
        start = end + 2;
    }
    return lines;
}

int count_of(const std::vector<std::string>& lines, const std::string& line)
{
    // The whole line must be equal: one with more text after the part looked for is not counted.
    return int(std::count(lines.begin(), lines.end(), line));
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start)
{
    // rfind from position 0 can match at the start only, so the text further along a line does not
    // count.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST(LogFile, FirstLinesNameVersionSystemDirect3DAdapterWindowAndScreens)
{
    SimhostRun run;
    run.name = "log-first-lines";
    run.config = three_screens_at(640);
    // Put in place before the run. It has to come back in log_file_kept byte for byte, and the new
    // file has to begin with the version line, not with this one.
    run.previous_log = "2027-01-01 10:00:00.000 info    the run before\r\n";
    run.statements = {"frames=3"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<std::string> lines = file_lines(r);
    // Stops the test here on a short log, since the checks below index up to lines[9].
    ASSERT_GE(lines.size(), 10u) << r.log_file;
    EXPECT_EQ(lines[0], std::string("info    Wraparc ") + project_version);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(info    Wine \S+ \(as Windows \d+\.\d+\.\d+\))"))) << lines[1];
    // The path must be a full one with its drive letter. Case is ignored, as Windows file names
    // may come in either.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(info    d3d9\.dll: [A-Za-z]:\\.*\\d3d9\.dll, version .+)",
                                                      std::regex::icase)))
        << lines[2];
    EXPECT_EQ(lines[3], "info    Hooking DirectX");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(info    Adapter 0: .+, driver .+ \d+\.\d+\.\d+\.\d+)")))
        << lines[4];
    EXPECT_EQ(lines[5], "info    Window mode: windowed 640x360, multisampling 0");
    EXPECT_EQ(lines[6], "info    Screens: 3, output 1920x360");
    // Screen 0 is the middle one, at x = 640; screens 1 and 2 lie to its left and right. Three
    // times 640 gives the output width of 1920.
    EXPECT_EQ(lines[7], "info    Screen 0: at 640,0, 640x360, drawn at 640x360, angle 0");
    EXPECT_EQ(lines[8], "info    Screen 1: at 0,0, 640x360, drawn at 640x360, angle 0");
    EXPECT_EQ(lines[9], "info    Screen 2: at 1280,0, 640x360, drawn at 640x360, angle 0");
    EXPECT_EQ(r.log_file_kept, run.previous_log) << "the run before is kept whole as Wraparc.log.1";
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

// The driver refuses the second screen's target: the line names the call and
// its code, once, and the game runs on its own device, one screen.
TEST(LogFile, ARefusedCreateRenderTargetIsLoggedWithItsCodeOnce)
{
    SimhostRun run;
    run.name = "log-refused-target";
    run.config = three_screens_at(640);
    run.statements = {"frames=4", "refuse_render_target=2"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    // Checked first: the counts of one below mean something only if the driver refused exactly one
    // call.
    ASSERT_EQ(r.of_type("driver_refused").size(), 1u) << r.describe();
    std::vector<std::string> lines = file_lines(r);
    EXPECT_EQ(count_of(lines, "error   CreateRenderTarget failed: HRESULT 8876017C"), 1) << r.log_file;
    // The debugger output has "[Wraparc] " in place of the level and keeps its line feed, which
    // the whole-line comparison needs.
    EXPECT_EQ(count_of(r.log_lines(), "[Wraparc] CreateRenderTarget failed: HRESULT 8876017C\n"), 1)
        << "the debugger output says the same";
    // Screens count from 0, so the second target refused is screen 1's.
    EXPECT_TRUE(has_line_starting(lines, "info    Output of 1920 x 360 refused (Direct3D error 8876017C making "
                                         "screen 1's render target and depth surface)"))
        << r.log_file;
    for (const Json& frame : r.of_type("frame")) {
        EXPECT_EQ(frame["passes"].as_int(), 1) << "the game's own frame, on one screen";
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
    }
}

TEST(LogFile, TheLevelInTheFileDecidesWhatIsKept)
{
    struct Case {
        const char* table;       // the [log] table, if any
        bool info_after_load;    // info lines after the file is read
        const char* said;        // a line the file must hold ("" for none)
    } cases[] = {
        {"", true, ""},
        {"[log]\nlevel = \"debug\"\n", true, ""},
        {"[log]\nlevel = \"info\"\n", true, ""},
        {"[log]\nlevel = \"warning\"\n", false, ""},
        {"[log]\nlevel = \"error\"\n", false, ""},
        {"[log]\nlevel = \"verbose\"\n", true,
         "warning Wraparc.toml line 2: \"level\" = 'verbose' in [log] is not \"error\", \"warning\", \"info\" "
         "or \"debug\"; the plugin uses \"info\""},
        {"[log]\nlevel = 3\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        SimhostRun run;
        run.name = "log-level";
        run.config = std::string(c.table) + three_screens_at(640);
        // The refusal yields an error line in every case, so each level can be checked for still
        // keeping errors.
        run.statements = {"frames=2", "refuse_render_target=2"};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        std::vector<std::string> lines = file_lines(r);
        // A log of three lines or fewer gives "" and fails the comparison instead of reading past
        // the end.
        EXPECT_EQ(lines.size() > 3 ? lines[3] : "", "info    Hooking DirectX") << "before the file is read: info";
        // An info line written once the file is read stands for all such lines: it must be gone at
        // "warning" and "error", and stay for an unknown or non-string level.
        EXPECT_EQ(has_line_starting(lines, "info    create_render_target:"), c.info_after_load) << r.log_file;
        EXPECT_EQ(has_line_starting(r.log_lines(), "[Wraparc] create_render_target:"), c.info_after_load)
            << "the debugger output keeps the same lines";
        EXPECT_EQ(count_of(lines, "error   CreateRenderTarget failed: HRESULT 8876017C"), 1) << r.log_file;
        // These are info lines too, yet they are expected even at "warning" and "error".
        EXPECT_TRUE(has_line_starting(lines, "info    Screens: 3")) << "the report at every level";
        if (*c.said != '\0') {
            EXPECT_EQ(count_of(lines, c.said), 1) << r.log_file;
        }
    }
}

// Another build of the engine holds other code where the culling call is: no
// byte of it is written, the refusal is logged once, the host's first view
// call still runs, and the screens are right.
TEST(EnginePatch, AnotherBuildsCodeIsRefusedAndThePictureStaysRight)
{
    SimhostRun run;
    run.name = "engine-other-build";
    run.config = three_screens_at(640);
    run.statements = {"frames=4", "engine_code=other"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Json* other = r.first("engine_other_build");
    ASSERT_NE(other, nullptr);
    // The bytes reported for the other build are the reference each frame is compared with. Byte
    // values are exact as floats, so plain equality holds.
    std::vector<float> bytes = (*other)["patch_site_bytes"].as_floats();
    for (const Json& frame : r.of_type("frame")) {
        SCOPED_TRACE("frame " + std::to_string(frame["frame"].as_int()));
        EXPECT_EQ(frame["patch_site_after"].as_floats(), bytes) << "the engine's code untouched";
        // With the patch in place both counts would be 1; here the view call runs without the
        // widening.
        EXPECT_EQ(frame["view_fov_calls"].as_int(), 1) << "the first view call made";
        EXPECT_EQ(frame["widen_view_calls"].as_int(), 0) << "not the patched one";
    }
    int said = 0;
    // Adds 1 for each line that starts so; four frames must still give a single warning.
    for (const std::string& line : file_lines(r))
        said += line.rfind("warning HedgeHog3D.dll holds other code at its culling call (C7 C0 01 00 00)", 0) == 0;
    EXPECT_EQ(said, 1) << r.log_file;
    EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, false));
}

}  // namespace
