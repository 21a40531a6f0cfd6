// Live calibration's pure parts: the key names of the [calibration] table,
// the values the keys tune and their limits, saving them in place, and the
// overlay's lines put through a screen's camera onto the composed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/alignment_grid.h"
#include "core/calibration.h"
#include "core/config.h"
#include "core/layout.h"
#include "core/plain_screens.h"
#include "core/projection.h"
#include "core/toml_edit.h"

namespace {

// Radians in one degree: multiply degrees by it to get radians, divide radians by it to get
// degrees.
constexpr double degree = std::numbers::pi / 180.0;

// The shared rig text. The tables are not in left-to-right order: screen 0 is the centre, screen 1
// the left side (x = 0) and screen 2 the right (x = 1280). The sides have no bezel_mm and [rig]
// has no eye_x, so tests can see both fallback values and keys added on a save. It has 20 lines,
// and the diagnostics' line numbers below count on that. The trailing comment after eye_distance
// shows whether a save leaves the player's own words alone.
const char* rig_file = R"(# my rig
side_monitors_half_hz = false

[rig]
eye_distance = 650   # measured at the headrest

[[screen]]
primary = true
x = 640
width_mm = 597
height_mm = 335.8
bezel_mm = 10

[[screen]]
x = 0
mount_angle = 45

[[screen]]
x = 1280
mount_angle = 45
)";

// Resolves at 640 x 360, the size at which these tests also read their texts. The result describes
// the config as it is now, so a test that changes the config has to resolve again to see the
// change.
ResolvedScreens resolved(const Config& config)
{
    ResolvedScreens out;
    resolve_screens(config, 640, 360, 75.0f, 1, out);
    return out;
}

TEST(CalibrationKeys, NamesReadAsTheyAreWritten)
{
    // The flags after the key code are Ctrl, Shift and Alt, in that order. The codes are Windows
    // virtual key codes, where a letter or digit is its own upper-case character. In "Ctrl++" the
    // second plus is the key itself, while "Ctrl+" ends without a key and gives nothing. Case and
    // spaces around the plus do not matter.
    const struct {
        const char* text;
        std::optional<KeyBinding> binding;
    } cases[] = {
        {"Ctrl+F9", KeyBinding{0x78, true, false, false}},
        {"ctrl+shift+add", KeyBinding{0x6B, true, true, false}},
        {"Alt + PageDown", KeyBinding{0x22, false, false, true}},
        {"K", KeyBinding{'K', false, false, false}},
        {"shift+7", KeyBinding{'7', false, true, false}},
        {"Ctrl++", KeyBinding{0xBB, true, false, false}},
        {"Numpad5", KeyBinding{0x65, false, false, false}},
        {"Ctrl+F99", std::nullopt},
        {"Hyper+F9", std::nullopt},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<KeyBinding> read = parse_key_binding(c.text);
        EXPECT_EQ(read, c.binding);
        if (read) {
            // The bindings are compared after the round trip, not the texts, because the written
            // name has one fixed spelling: "ctrl+shift+add" comes back as "Ctrl+Shift+Add".
            EXPECT_EQ(parse_key_binding(binding_text(*read)), read) << binding_text(*read);
        }
    }
    CalibrationKeys defaults;
    EXPECT_EQ(binding_text(defaults[CalibrationAction::toggle]), "Ctrl+F9");
    EXPECT_EQ(binding_text(defaults[CalibrationAction::increase_coarse]), "Ctrl+Shift+Add");
    // With j below i each pair is compared once and no key is compared with itself. The defaults
    // have to differ among themselves, since a key the file gets wrong falls back to its default.
    for (std::size_t i = 0; i < calibration_action_count; ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(defaults.keys[i], defaults.keys[j]) << "two actions on one key";
}

TEST(CalibrationKeys, TheFileChangesEachKeyAndUnknownNamesAreSaid)
{
    LoadedConfig loaded = read_config_text(std::string(rig_file) +
                                               "\n[calibration]\ntoggle = \"Alt+F5\"\nsave = \"Ctrl+F99\"\n"
                                               "udno = \"Ctrl+U\"\nnext = 3\n",
                                           0, 0, 640, 360);
    const CalibrationKeys& keys = loaded.config.calibration;
    EXPECT_EQ(binding_text(keys[CalibrationAction::toggle]), "Alt+F5");
    EXPECT_EQ(keys[CalibrationAction::save], CalibrationKeys()[CalibrationAction::save]) << "an unknown name";
    EXPECT_EQ(keys[CalibrationAction::next], CalibrationKeys()[CalibrationAction::next]) << "not a string";
    std::vector<std::string> said;
    for (const Diagnostic& d : loaded.diagnostics)
        said.push_back(std::to_string(d.line) + ": " + d.text);
    // Sorted so that the test does not depend on the order in which the reader reports. This is a
    // sort of text, which agrees with line order here because the three line numbers have two
    // digits each.
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "24: \"save\" = 'Ctrl+F99' names a key the plugin does not know; the plugin uses Ctrl+F11",
                        "25: unknown key \"udno\" in [calibration] is ignored",
                        "26: \"next\" = 3 is an integer, not a key name; the plugin uses Ctrl+PageDown",
                    }));
    EXPECT_TRUE(loaded.save_refusal.empty()) << "a key name never stops a save";
}

// Two actions on one key: the later keeps its default, said with its line,
// and every action ends with a key of its own.
TEST(CalibrationKeys, TwoActionsOnOneKeyAreSaidAndTheLaterKeepsItsDefault)
{
    struct Case {
        const char* lines;
        const char* toggle;
        const char* next;
        std::vector<std::string> said;
    } cases[] = {
        {"toggle = \"Ctrl+F1\"\nnext = \"Ctrl+F1\"\n", "Ctrl+F1", "Ctrl+PageDown",
         {"3: \"next\" = \"Ctrl+F1\" is also the key of \"toggle\" (line 2), which acts on it; the plugin uses "
          "Ctrl+PageDown for \"next\""}},
        {"next = \"ctrl+f9\"\n", "Ctrl+F9", "Ctrl+PageDown",
         {"2: \"next\" = \"Ctrl+F9\" is also the key of \"toggle\" (its default key), which acts on it; the plugin "
          "uses Ctrl+PageDown for \"next\""}},
        {"toggle = \"Ctrl+PageDown\"\nnext = \"Ctrl+F9\"\n", "Ctrl+PageDown", "Ctrl+F9", {}},  // swapped: fine
        {"toggle = \"Ctrl+PageDown\"\nnext = \"Ctrl+PageDown\"\n", "Ctrl+F9", "Ctrl+PageDown",
         {"3: \"next\" = \"Ctrl+PageDown\" is also the key of \"toggle\" (line 2), which acts on it; the plugin uses "
          "Ctrl+PageDown for \"next\"",
          "2: \"toggle\" = \"Ctrl+PageDown\" is also the key of \"next\" (its default key), which acts on it; the "
          "plugin uses Ctrl+F9 for \"toggle\""}},
    };
    for (const Case& c : cases) {
        LoadedConfig loaded = read_config_text(std::string("[calibration]\n") + c.lines, 0, 0, 640, 360);
        const CalibrationKeys& keys = loaded.config.calibration;
        EXPECT_EQ(binding_text(keys[CalibrationAction::toggle]), c.toggle) << c.lines;
        EXPECT_EQ(binding_text(keys[CalibrationAction::next]), c.next) << c.lines;
        std::vector<std::string> said;
        for (const Diagnostic& d : loaded.diagnostics) {
            // Diagnostics of other kinds are left out, so a case lists nothing but the keys that
            // were replaced.
            if (d.kind == DiagnosticKind::replaced)
                said.push_back(std::to_string(d.line) + ": " + d.text);
        }
        EXPECT_EQ(said, c.said) << c.lines;
        // All actions are compared, including those the text does not name, because a key taken
        // from the file can also collide with the untouched default of a third action.
        for (std::size_t a = 0; a < calibration_action_count; ++a) {
            for (std::size_t b = a + 1; b < calibration_action_count; ++b)
                EXPECT_NE(keys.keys[a], keys.keys[b]) << c.lines << action_name(CalibrationAction(a));
        }
    }
}

TEST(CalibrationValues, WhatTheKeysTuneWithAndWithoutARig)
{
    Config rig = read_config_text(rig_file, 0, 0, 640, 360).config;
    TunableList list;
    // The sides come first in table order, each with its mount angle and frame, then the values
    // that belong to the whole rig. The centre's own bezel_mm is not among them.
    list_tunables(resolved(rig), list);
    std::vector<std::string> names;
    // A value of the whole rig carries screen -1. The max turns that into 0, the centre, because
    // -1 converted to an unsigned index would lie far outside the screens.
    for (std::size_t i = 0; i < list.count; ++i)
        names.push_back(std::string(screen_name(resolved(rig), std::size_t(std::max(list.items[i].screen, 0)))) +
                        " " + tuned_key_name(list.items[i].key));
    EXPECT_EQ(names, (std::vector<std::string>{"LEFT mount_angle", "LEFT bezel_mm", "RIGHT mount_angle",
                                               "RIGHT bezel_mm", "CENTRE eye_distance", "CENTRE eye_x",
                                               "CENTRE eye_y"}));
    // Absent keys show what the plugin uses instead.
    EXPECT_EQ(tuned_value(rig, resolved(rig), list.items[1]), 10.0) << "a side without bezel_mm takes the centre's";
    // Item 5 is eye_x, which the file does not give; an absent eye offset counts as 0.
    EXPECT_EQ(tuned_value(rig, resolved(rig), list.items[5]), 0.0);

    // Without [rig] each side offers its angle and the centre its fov, in place of mount angles,
    // frames and the eye's position.
    Config plain = read_config_text("[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\nangle = 2\n"
                                    "[[screen]]\nx = 1280\n",
                                    0, 0, 640, 360)
                       .config;
    list_tunables(resolved(plain), list);
    // The list held seven items from the rig and is passed in again, so a count of three also
    // shows that list_tunables starts the list afresh. It is an ASSERT because the lines below
    // index those three items.
    ASSERT_EQ(list.count, 3u);
    EXPECT_EQ(list.items[0].key, TunedKey::angle);
    EXPECT_EQ(list.items[0].screen, 1);
    EXPECT_EQ(list.items[1].screen, 2);
    EXPECT_EQ(list.items[2].key, TunedKey::fov);
    EXPECT_EQ(tuned_value(plain, resolved(plain), list.items[0]), 2.0);
    // A tuned value goes in and out in the unit the overlay shows, and set_tuned_value converts
    // it: 1.0 here is stored as pi / 180, about 0.01745.
    ASSERT_TRUE(set_tuned_value(plain, list.items[2], 1.0));
    EXPECT_DOUBLE_EQ(plain.screens[0].fov, degree) << "fov is tuned in degrees and kept in radians";

    // A facing monitor (no mount_angle) starts from its solved angle.
    Config facing = read_config_text("[rig]\neye_distance = 650\n[[screen]]\nprimary = true\nx = 640\n"
                                     "width_mm = 597\nheight_mm = 335.8\nbezel_mm = 10\n[[screen]]\nx = 0\n",
                                     0, 0, 640, 360)
                        .config;
    list_tunables(resolved(facing), list);
    // Half the centre's picture plus its frame is 298.5 + 10 = 308.5 mm, seen from 650 mm at about
    // 25.4 degrees. A side of the same size that faces the eye and meets that edge is turned by
    // twice as much, about 50.8 degrees. Tuning starts there, so the first key press does not make
    // the picture jump.
    EXPECT_NEAR(tuned_value(facing, resolved(facing), list.items[0]), 2 * std::atan((597 / 2.0 + 10) / 650) / degree,
                1e-9);
}

TEST(CalibrationValues, EachScreenSaysItsNameAndItsValues)
{
    Config rig = read_config_text(rig_file, 0, 0, 640, 360).config;
    ResolvedScreens screens = resolved(rig);
    TunableList list;
    list_tunables(screens, list);
    CalibrationState state;
    // The selection is an index into the list, not a screen number. The mark takes the place of
    // one of the two spaces before the value's name, so the line keeps its length when the
    // selection moves.
    state.selected = 1;  // the left side's bezel
    std::string text;
    // Indexed by screen in table order, so the centre comes first. It shows the values of the
    // whole rig, which carry no screen of their own.
    const char* expected[] = {"CENTRE  DIST 650.0 MM  EYE X 0.0 MM  EYE Y 0.0 MM",
                              "LEFT  MOUNT 45.00 DEG >BEZEL 10.00 MM", "RIGHT  MOUNT 45.00 DEG  BEZEL 10.00 MM"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The same string is passed for each screen, so overlay_text has to replace what is in it
        // and not append.
        overlay_text(rig, screens, list, state, i, text);
        EXPECT_EQ(text, expected[i]);
    }
}

TEST(CalibrationValues, ValuesThePluginCannotUseAreRefused)
{
    Config rig = read_config_text(rig_file, 0, 0, 640, 360).config;
    Config before = rig;
    // A Tunable is a key and a screen index, with -1 for a value of the whole rig. A frame may be
    // 0 mm but not less, while the eye must stand at some distance from the screen and may sit off
    // to either side. NaN has a case of its own because comparisons with it are false, so a check
    // that looks for values outside a range would let it through.
    const struct {
        Tunable tunable;
        double value;
        bool taken;
    } cases[] = {
        {{TunedKey::bezel_mm, 1}, -0.5, false}, {{TunedKey::bezel_mm, 1}, 0.0, true},
        // Negative: turned away from the driver, as far as a right angle.
        {{TunedKey::mount_angle, 2}, 90.5, false}, {{TunedKey::mount_angle, 2}, -0.1, true},
        {{TunedKey::mount_angle, 2}, -90.5, false},
        {{TunedKey::eye_distance, -1}, 0.0, false}, {{TunedKey::eye_x, -1}, -20.0, true},
        {{TunedKey::angle, 1}, 361.0, false}, {{TunedKey::fov, 0}, 180.0, false},
        {{TunedKey::eye_y, -1}, std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(tuned_key_name(c.tunable.key)) + " = " + std::to_string(c.value));
        // Each case starts from a fresh copy, so a value taken in one case cannot hide a change
        // made by a later one.
        Config config = before;
        EXPECT_EQ(set_tuned_value(config, c.tunable, c.value), c.taken);
        if (!c.taken) {
            // A refusal must leave the whole config as it was, not just report false, so that the
            // caller can go on using it.
            EXPECT_EQ(config, before);
        }
    }
    // The second argument picks the coarse step. Steps are in the unit of the key: degrees for the
    // mount angle, millimetres for the frame and the eye's distance.
    EXPECT_EQ(tuning_step(TunedKey::mount_angle, false), 0.1);
    EXPECT_EQ(tuning_step(TunedKey::mount_angle, true), 1.0);
    EXPECT_EQ(tuning_step(TunedKey::bezel_mm, false), 0.5);
    EXPECT_EQ(tuning_step(TunedKey::eye_distance, true), 10.0);
}

TEST(CalibrationValues, SavingWritesOnlyTheTunedValuesWhereTheyStand)
{
    LoadedConfig loaded = read_config_text(rig_file, 0, 0, 640, 360);
    Config now = loaded.config;
    now.side_monitors_half_hz = true;             // changed in the menu, not tuned
    now.screens[1].monitor.mount_angle = 45.5;    // in the file: replaced
    now.screens[2].monitor.bezel_mm = 12.5;       // not in its table: added there
    now.rig.eye_x = -15.0;                        // not in [rig]: added there
    // The config to save starts from what the file gave and receives the tuned values alone.
    // edited_config_text then writes what differs between the two configs, so the menu's change
    // stays out of the file because it was not copied here.
    Config to_save = loaded.config;
    copy_tuned_values(now, to_save);
    EXPECT_FALSE(to_save.side_monitors_half_hz) << "only the tuned values";
    std::optional<std::string> edited = edited_config_text(loaded.source, loaded.config, to_save);
    ASSERT_TRUE(edited);
    std::string expected = rig_file;
    // Builds the expected text by replacing the first match. The side tables both hold
    // "mount_angle = 45", so the texts passed below include the x line to pick the right one. A
    // failed ASSERT_NE leaves the lambda alone, and the comparison after it still runs.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 45.5\n");
    // A key new to its table goes after the last key there, before the blank line that parts it
    // from the next table.
    replace("x = 1280\nmount_angle = 45\n", "x = 1280\nmount_angle = 45\nbezel_mm = 12.5\n");
    // The new key goes below the whole line, so the comment stays with eye_distance. A whole
    // number is written with a decimal point, -15.0, which keeps it a float in TOML.
    replace("# measured at the headrest\n", "# measured at the headrest\neye_x = -15.0\n");
    EXPECT_EQ(*edited, expected);

    // A file without [rig] gets one at its end.
    LoadedConfig plain = read_config_text("[[screen]]\nprimary = true\n", 0, 0, 640, 360);
    // An edit compares two configs, so the new one is a copy of the loaded config with one value
    // changed; anything else that differed would be written too.
    Config with_rig = plain.config;
    with_rig.rig.eye_distance = 700.0;
    EXPECT_EQ(edited_config_text(plain.source, plain.config, with_rig),
              std::string("[[screen]]\nprimary = true\n\n[rig]\neye_distance = 700.0\n"));
}

// The grid through a plain screen's camera: a line at azimuth a lands on
// the column the projection gives, through the crop and the composition.
TEST(AlignmentGrid, LinesLandWhereTheProjectionPutsThem)
{
    float v = vertical_fov(75.0f, 1);
    glm::mat4 projection = screen_projection(v, 0.0, 0.1f, 640, 360);
    // The yaw that sets a side picture edge to edge with the centre's, which is the full
    // horizontal field of view of one picture. The test uses it both as the left screen's turn
    // and, halved, as the angle to the picture's edge.
    double hfov = side_yaw_offset(v, 640, 360);
    // A mapping holds the size of the picture the camera draws, the rectangle cut out of it and
    // the rectangle it fills in the composition. Rectangles are left, top, right, bottom, with
    // right and bottom exclusive.
    const struct {
        const char* name;
        float yaw;  // radians, positive looks left
        ScreenMapping mapping;
    } cases[] = {
        {"centre", 0.0f, {640, 360, {0, 0, 640, 360}, {640, 0, 1280, 360}}},
        {"left", float(hfov), {640, 360, {0, 0, 640, 360}, {0, 0, 640, 360}}},
        {"cropped", 0.0f, {640, 360, {160, 0, 480, 360}, {0, 0, 320, 360}}},
        {"scaled", 0.0f, {640, 360, {0, 0, 640, 360}, {0, 0, 320, 180}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glm::mat4 camera = projection * yaw_rotation(c.yaw, glm::mat4(1.0f));
        const PixelRect& s = c.mapping.source;
        const PixelRect& d = c.mapping.dest;
        // One scale serves both axes because each case shrinks width and height alike; a case that
        // stretched them differently would need a second one for the rows.
        double scale = double(d.right - d.left) / double(s.right - s.left);
        for (double azimuth = -40; azimuth <= 40; azimuth += 5) {
            // Independently: the column of the direction on a flat picture turned by yaw.
            double a = azimuth * degree + c.yaw;
            // Far off the axis the tangent grows steeply and the point lies well outside the
            // picture, where a fixed tolerance in pixels says little.
            if (std::fabs(a) > 60 * degree)
                continue;
            // From -1 at the picture's left edge to 1 at its right, and from there to a column of
            // the 640 wide picture.
            double ndc = std::tan(a) / std::tan(hfov / 2);
            double target_column = (ndc + 1) / 2 * 640;
            // Pixel centres are whole numbers, so half a pixel is added before scaling and taken
            // off after. Straight ahead is column 320: the centre case gives 640 + 320.5 - 0.5 =
            // 960, the cropped one 160.5 - 0.5 = 160, and the scaled one 320.5 * 0.5 - 0.5 =
            // 159.75.
            double expected = d.left + (target_column - s.left + 0.5) * scale - 0.5;
            std::optional<glm::dvec2> p = grid_point(camera, c.mapping, azimuth, 0.0);
            ASSERT_TRUE(p);
            EXPECT_NEAR(p->x, expected, 1e-3) << azimuth;
            EXPECT_NEAR(p->y, d.top + (180 - s.top + 0.5) * scale - 0.5, 1e-3) << "the horizon";
        }
        // With the yaw taken off, this azimuth points straight back from the turned camera.
        // Dividing by the negative w of such a point would mirror it into the picture, so there
        // must be no point at all.
        EXPECT_FALSE(grid_point(camera, c.mapping, 180.0 - c.yaw / degree, 0.0)) << "behind the camera";
    }
}

TEST(AlignmentGrid, TrianglesStayOnTheirScreenAndFitTheirRoom)
{
    float v = vertical_fov(75.0f, 1);
    glm::mat4 camera = screen_projection(v, 0.0, 0.1f, 640, 360);
    ScreenMapping mapping{640, 360, {0, 0, 640, 360}, {640, 0, 1280, 360}};
    // Static keeps the large array off the stack. OverlayVertices only points at it and knows how
    // many vertices fit.
    static OverlayVertex storage[30000];
    OverlayVertices out{storage, std::size(storage)};
    add_grid(camera, mapping, out);
    EXPECT_FALSE(out.overflowed);
    // Each piece of a line is a quad of two triangles, six vertices. The loop over quads below
    // relies on this.
    EXPECT_EQ(out.count % 6, 0u);
    EXPECT_GT(out.count, 6u * 40) << "some forty lines and curve pieces";
    std::size_t thick = 0, thin = 0;
    for (std::size_t i = 0; i < out.count; ++i) {
        const OverlayVertex& p = storage[i];
        // A line may run a little past its screen's edge, by up to 4.5 pixels on each side, but
        // not across the neighbouring picture.
        EXPECT_GE(p.x, 640 - 3 - 1.5);
        EXPECT_LE(p.x, 1280 + 3 + 1.5);
        EXPECT_GE(p.y, 0 - 3 - 1.5);
        EXPECT_LE(p.y, 360 + 3 + 1.5);
    }
    // Azimuth lines: two corners of each quad across the line, a line's width apart.
    for (std::size_t q = 0; q + 6 <= out.count; q += 6) {
        if (storage[q].colour != azimuth_line_colour)
            continue;
        // The first and last vertex of a quad are the two corners at one end of the line, so their
        // distance is the line's width.
        double width = std::hypot(storage[q].x - storage[q + 5].x, storage[q].y - storage[q + 5].y);
        (std::fabs(width - thick_line_px) < 1e-3 ? thick : thin) += 1;
        EXPECT_TRUE(std::fabs(width - thick_line_px) < 1e-3 || std::fabs(width - thin_line_px) < 1e-3) << width;
    }
    EXPECT_GT(thick, 0u);
    EXPECT_GT(thin, thick) << "two thin lines for each thick one";

    // Room for ten quads, far fewer than the grid needs. The grid must stop at the limit and say
    // so, since a vertex written beyond it would land outside the caller's buffer.
    OverlayVertices small{storage, 60};
    add_grid(camera, mapping, small);
    EXPECT_TRUE(small.overflowed);
    EXPECT_LE(small.count, 60u);
}

// The camera of screen i as the plugin draws its picture: projection and turn.
glm::mat4 plugin_camera(const ResolvedScreens& r, std::size_t i, float v)
{
    const std::vector<ScreenConfig>& s = r.screens;
    const float zn = 0.1f;
    // In a rig each monitor has its own frustum, solved from its place before the eye, and is then
    // turned by the yaw the rig gives it.
    if (r.rig.on)
        return rig_projection(r.rig.target[i], zn, far_plane) *
               yaw_rotation(rig_screen_yaw(r.rig, s, i), glm::mat4(1.0f));
    // A plain screen with the centre's shape shares the centre's projection, built from the size
    // of screen 0. Any other shape, such as a portrait side, needs extents of its own.
    glm::mat4 projection = centre_shaped(s, i) ? screen_projection(v, 0.0, zn, s[0].w, s[0].h)
                                               : rig_projection(plain_extents(v, 0.0, s, i), zn, far_plane);
    return projection * yaw_rotation(screen_yaw(s[i].angle, r.yaw_offset[i], int32_t(i)), glm::mat4(1.0f));
}

// Direct3D's rasterisation of the triangles in one colour into a mask over
// the box: a pixel is drawn when its centre (whole numbers) lies inside, on
// an edge only on a top or left one.
struct Mask {
    PixelRect box;
    std::vector<bool> lit;
    // Row by row from the box's top left corner. With the box 640, 0, 1280, 360, the pixel 641, 2
    // is entry 2 * 640 + 1 = 1281. Nothing checks the range, so x and y must lie inside the box.
    bool at(int32_t x, int32_t y) const { return lit[std::size_t(y - box.top) * std::size_t(box.right - box.left) + std::size_t(x - box.left)]; }
};

Mask rasterised(const OverlayVertices& v, uint32_t colour, const PixelRect& box)
{
    Mask mask{box, std::vector<bool>(std::size_t(box.right - box.left) * std::size_t(box.bottom - box.top))};
    for (std::size_t t = 0; t + 3 <= v.count; t += 3) {
        if (v.data[t].colour != colour)
            continue;
        glm::dvec2 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = {v.data[t + std::size_t(k)].x, v.data[t + std::size_t(k)].y};
        // Twice the signed area of a, b and q. Its sign says on which side of the line from a to b
        // the point q lies, and it is 0 when q is on the line.
        auto edge = [](glm::dvec2 a, glm::dvec2 b, glm::dvec2 q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
        // Puts the corners in the order that makes the area positive, so that inside means a
        // positive value at all three edges whichever way the triangle was wound.
        if (edge(p[0], p[1], p[2]) < 0)
            std::swap(p[1], p[2]);
        if (edge(p[0], p[1], p[2]) == 0)
            continue;
        // In this winding, with y growing downwards, a level edge running right is a top edge and
        // an edge running up is a left one. A quad from column 10 to column 12 therefore lights 10
        // and 11 but not 12, and an edge shared by two triangles neither leaves a gap nor lights a
        // pixel twice.
        auto top_left = [](glm::dvec2 a, glm::dvec2 b) { return (a.y == b.y && b.x > a.x) || b.y < a.y; };
        // The triangle's bounds, cut to the box: lines may reach past the screen, and the mask has
        // no entries there.
        int32_t x0 = std::max(box.left, int32_t(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        int32_t x1 = std::min(box.right - 1, int32_t(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        int32_t y0 = std::max(box.top, int32_t(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        int32_t y1 = std::min(box.bottom - 1, int32_t(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    double w = edge(p[k], p[(k + 1) % 3], {double(x), double(y)});
                    inside = w > 0 || (w == 0 && top_left(p[k], p[(k + 1) % 3]));
                }
                if (inside)
                    mask.lit[std::size_t(y - box.top) * std::size_t(box.right - box.left) + std::size_t(x - box.left)] = true;
            }
    }
    return mask;
}

// Every elevation line, as the pixels its sampled path runs through: each
// column (row, where the line is steep) it crosses well inside the screen has
// the pixel the path passes through drawn. Screens of every shape: the
// 45-degree rig with frames written 25 mm, five plain screens with portrait
// sides, a five-monitor rig whose outer monitors stand in portrait.
TEST(AlignmentGrid, ThinLinesHaveNoHolesWhereTheirSegmentsMeet)
{
    std::string wide_frames = rig_file;
    // Puts a bezel_mm line of 14 characters before each mount_angle. The position then moves on by
    // those 14, back onto the same mount_angle, and the search resumes one character later;
    // otherwise it would find the same match without end.
    for (std::size_t at = wide_frames.find("mount_angle = 45"); at != std::string::npos;
         at = wide_frames.find("mount_angle = 45", at + 1))
        wide_frames.insert(at, "bezel_mm = 25\n"), at += 14;
    // A screen without w and h takes the 640 x 360 given to the reader. A centre at x = 720 so
    // ends at 1360, where the next screen begins, and y = 140 puts its 360 rows midway beside
    // portrait sides of 640.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"45-degree rig, frames written 25 mm", wide_frames},
        {"five plain screens, portrait sides",
         "[[screen]]\nprimary = true\nx = 720\ny = 140\n[[screen]]\nx = 360\nw = 360\nh = 640\n"
         "[[screen]]\nx = 1360\nw = 360\nh = 640\n[[screen]]\nx = 0\nw = 360\nh = 640\n"
         "[[screen]]\nx = 1720\nw = 360\nh = 640\n"},
        {"five-monitor rig, portrait outer monitors",
         "[rig]\neye_distance = 650\n[[screen]]\nprimary = true\nx = 720\ny = 140\nwidth_mm = 597\n"
         "height_mm = 335.8\nbezel_mm = 10\n[[screen]]\nx = 80\ny = 140\nmount_angle = 40\n"
         "[[screen]]\nx = 1360\ny = 140\nmount_angle = 40\n[[screen]]\nx = 0\nw = 80\nh = 640\n"
         "width_mm = 189\nheight_mm = 336\n[[screen]]\nx = 2000\nw = 360\nh = 640\nwidth_mm = 189\n"
         "height_mm = 336\nmount_angle = 30\n"},
    };
    float v = vertical_fov(75.0f, 1);
    static OverlayVertex storage[65536];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = read_config_text(c.text, 0, 0, 640, 360).config;
        ResolvedScreens r;
        resolve_screens(config, 640, 360, 75.0f, 1, r);
        int32_t offset = composition_offset(r.screens);
        std::size_t checked = 0;
        for (std::size_t i = 0; i < r.screens.size(); ++i) {
            SCOPED_TRACE("screen " + std::to_string(i));
            TargetSize target = target_size(r.screens[i]);
            ScreenMapping mapping{double(target.width), double(target.height), source_rect(r.screens[i]),
                                  dest_rect(r.screens[i], offset)};
            glm::mat4 camera = plugin_camera(r, i, v);
            OverlayVertices out{storage, std::size(storage)};
            add_grid(camera, mapping, out);
            ASSERT_FALSE(out.overflowed);
            // One colour at a time, so that an azimuth line crossing an elevation line cannot
            // cover a hole in it.
            Mask mask = rasterised(out, elevation_line_colour, mapping.dest);
            const PixelRect& b = mapping.dest;
            // Two pixels in from each edge, where the ends of clipped lines do not count. It also
            // keeps the lookups in the mask within its box.
            auto inside = [&](int32_t x, int32_t y) { return x >= b.left + 2 && x < b.right - 2 && y >= b.top + 2 && y < b.bottom - 2; };
            // Elevations from -85 to 85 degrees in fives, each followed right round from azimuth
            // -180 to 180 in steps of two degrees.
            for (int k = -17; k <= 17; ++k) {
                std::optional<glm::dvec2> previous;
                for (int s = 0; s <= 180; ++s) {
                    std::optional<glm::dvec2> next = grid_point(camera, mapping, -180.0 + s * 2.0, k * 5.0);
                    // A segment needs both its ends in front of the camera; where one is behind,
                    // the path is broken and starts again at the next visible pair.
                    if (previous && next) {
                        glm::dvec2 a = *previous, d = *next - *previous;
                        // The path is walked along the axis on which it moves further. That visits
                        // one pixel for each column or row and makes the larger of the two
                        // differences the divisor below.
                        bool flat = std::fabs(d.x) >= std::fabs(d.y);
                        // Only within the screen: a point near the camera's plane lies far out.
                        double from = std::max(flat ? std::min(a.x, next->x) : std::min(a.y, next->y),
                                               double(flat ? b.left : b.top));
                        double to = std::min(flat ? std::max(a.x, next->x) : std::max(a.y, next->y),
                                             double(flat ? b.right : b.bottom));
                        for (double u = std::ceil(from); u <= to; u += 1.0) {
                            // On a segment from 10.2, 5.0 to 20.2, 7.0 the first whole column is
                            // 11. There t is 0.8 / 10 = 0.08 and the row 5 + 0.08 * 2 = 5.16, so
                            // pixel 11, 5 must be drawn.
                            double t = ((flat ? u - a.x : u - a.y)) / (flat ? d.x : d.y);
                            double across = flat ? a.y + t * d.y : a.x + t * d.x;
                            if (std::fabs(across - std::floor(across) - 0.5) < 0.05)
                                continue;  // between two pixels: either may be the one drawn
                            int32_t x = int32_t(flat ? u : std::lround(across)), y = int32_t(flat ? std::lround(across) : u);
                            if (!inside(x, y))
                                continue;
                            ++checked;
                            EXPECT_TRUE(mask.at(x, y)) << "elevation " << k * 5 << ": hole at " << x << ", " << y;
                        }
                    }
                    previous = next;
                }
            }
        }
        // Guards against a pass with next to nothing tested, as when the points fall outside the
        // screens and are skipped.
        EXPECT_GT(checked, 3000u);
    }
}

}  // namespace
