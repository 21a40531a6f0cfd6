// Saving into the user's own text: only changed values are written, where
// they stand; missing keys join their table; what cannot be placed is refused.
// And the bounds the reader puts on a text before toml++ sees it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/config.h"
#include "core/toml_bounds.h"
#include "config_files.h"

namespace {

// Runs small TOML texts through reading, editing and the bounds check, and compares the exact
// bytes that come out. An edit case carries a text, a change to its record and the text expected;
// expect_edit reads the text, changes a copy of the record, has the difference written into the
// source text and reads the result back. The tables differ only in what they hold, so a new form
// needs just a new row. One test goes through real files, because it checks that a second save
// builds on the first. The bounds cases are checked twice, by the bounds check alone and through
// the whole reader.
std::string parts(int n)
{
    // The first part stands without a dot, so n parts carry n - 1 dots: parts(3) is "k.k.k".
    std::string key = "k";
    for (int i = 1; i < n; ++i)
        key += ".k";
    return key;
}

// Filled by position in the tables below, so the order of the members matters. A row that leaves
// why out expects an edit; one that expects a refusal gives std::nullopt and the reason.
struct EditCase {
    const char* name;
    std::string text;
    std::function<void(Config&)> change;
    std::optional<std::string> expected;  // nothing: the change has no place
    std::string why = "";                  // then the start of why it has none
};

// The texts are read with the default screen (5, 6, 640, 480). That is where h = 480, x = 5 and y
// = 6 come from in the row whose file has no screens: only w = 800 is the change, but a new table
// is written with all its listed keys.
std::vector<EditCase> edit_cases()
{
    // A text without this key reads as true, so false is a change that must be written.
    auto no_switch = [](Config& c) { c.anti_alias_center_screen_only = false; };
    return {
        {"nothing changed", "# mine\nside_monitors_half_hz = false\n[[screen]]\nx = 1 # here\n", [](Config&) {},
         "# mine\nside_monitors_half_hz = false\n[[screen]]\nx = 1 # here\n"},
        {"a switch in place, its comment kept", "side_monitors_half_hz = false # x\n[[screen]]\n",
         [](Config& c) { c.side_monitors_half_hz = true; }, "side_monitors_half_hz = true # x\n[[screen]]\n"},
        {"a missing switch after the top-level keys", "# c\ndriver = 1\n\n[[screen]]\nx = 1\n", no_switch,
         "# c\ndriver = 1\nanti_alias_center_screen_only = false\n\n[[screen]]\nx = 1\n"},
        {"a missing switch at the top when there are no top-level keys", "[[screen]]\nx = 1\n", no_switch,
         "anti_alias_center_screen_only = false\n[[screen]]\nx = 1\n"},
        {"a missing screen key after its table's values, CRLF kept", "[[screen]]\r\nx = 1\r\n# end\r\n[[screen]]\r\n",
         [](Config& c) { c.screens[0].angle = 30; },
         "[[screen]]\r\nx = 1\r\nangle = 30.0\r\n# end\r\n[[screen]]\r\n"},
        {"a last line without a line end", "[[screen]]\nx = 1", [](Config& c) { c.screens[0].w = 640; },
         "[[screen]]\nx = 1\nw = 640\n"},
        {"a multi-line array stays whole", "[[screen]]\nlist = [1,\n  2]\n[[screen]]\n",
         [](Config& c) { c.screens[0].h = 360; }, "[[screen]]\nlist = [1,\n  2]\nh = 360\n[[screen]]\n"},
        {"a value after non-ASCII text on its line",
         "screen = [{ \"f\xc3\xbcr\" = 1, x = 5 }]\n", [](Config& c) { c.screens[0].x = 7; },
         "screen = [{ \"f\xc3\xbcr\" = 1, x = 7 }]\n"},
        {"a key joins an inline table after its last value", "screen = [{ x = 5 }]\n",
         [](Config& c) { c.screens[0].angle = 1; }, "screen = [{ x = 5, angle = 1.0 }]\n"},
        {"but not over a key that holds a table", "[[screen]]\nangle.x = 1\n",
         [](Config& c) { c.screens[0].angle = 1; }, std::nullopt,
         "\"angle\" in screen table 1 of \"screen\" (line 2) holds a table or tables, not a value"},
        {"the primary table is screen 0", "[[screen]]\nx = 1\n[[screen]]\nprimary = true\nx = 2\n",
         [](Config& c) { c.screens[0].x = 5; }, "[[screen]]\nx = 1\n[[screen]]\nprimary = true\nx = 5\n"},
        {"numbers as the file layout writes them", "[[screen]]\nx = 1.5\ntranslatex = 0\nangle = 1\n",
         [](Config& c) {
             // Written whole, without a decimal point, because x is an integer, although the file
             // had 1.5 there.
             c.screens[0].x = -3;
             // The float nearest to 0.1, widened to double, is 0.10000000149011612; that longer
             // number is what the file gets.
             c.screens[0].translatex = 0.1f;
             // The angle is kept as a double, so it comes out in its short form, 1e-07.
             c.screens[0].angle = 1e-7;
         },
         "[[screen]]\nx = -3\ntranslatex = 0.10000000149011612\nangle = 1e-07\n"},
        {"a file without screens gets a table once its screen changed", "side_monitors_half_hz = false\n",
         [](Config& c) { c.screens[0].w = 800; },
         "side_monitors_half_hz = false\n\n[[screen]]\nangle = 0.0\ncropx = 0\ncropy = 0\nfov = 0.0\nh = 480\n"
         "primary = true\ntranslatex = 0.0\ntranslatey = 0.0\ntranslatez = 0.0\nw = 800\nx = 5\ny = 6\n"},
        {"but not beside a screen array it cannot read", "screen = 5\n", [](Config& c) { c.screens[0].w = 800; },
         std::nullopt, "screen 0 comes from no table of the file"},
        {"an unchanged default screen is not written", "side_monitors_half_hz = false\n",
         [](Config& c) { c.side_monitors_half_hz = true; }, "side_monitors_half_hz = true\n"},
    };
}

// The case's change saved into its text: the text expected, reading back as
// the record saved, or refused with the start of its reason.
void expect_edit(const EditCase& c)
{
    // The same default screen must be used here and in the read-back below.
    LoadedConfig loaded = read_config_text(c.text, 5, 6, 640, 480);
    ASSERT_EQ(loaded.save_refusal, "");
    // A copy, since the edit is worked out from the difference between the record loaded and the
    // record wanted.
    Config now = loaded.config;
    c.change(now);
    std::string why;
    std::optional<std::string> edited = edited_config_text(loaded.source, loaded.config, now, &why);
    // Past this line both sides hold a text or neither does, so the dereference of c.expected
    // below has a value. A failed ASSERT leaves only this function; the caller's loop goes on with
    // the next case.
    ASSERT_EQ(edited.has_value(), c.expected.has_value()) << edited.value_or("(nothing)");
    if (!edited) {
        // rfind from position 0 matches only at the start, so a row may give just the beginning of
        // a long reason.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        return;
    }
    EXPECT_EQ(*edited, *c.expected);
    // A default screen that was not changed is not in the text. It comes back equal only because
    // the same 5, 6, 640, 480 are given again.
    LoadedConfig again = read_config_text(*edited, 5, 6, 640, 480);
    EXPECT_EQ(again.save_refusal, "");
    EXPECT_EQ(again.config, now) << "reads back as the record saved";
}

TEST(ConfigEditing, OnlyChangedValuesAreWrittenWhereTheyStand)
{
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.name);
        expect_edit(c);
    }
}

// Each form TOML allows for the rig's table and the screens' is edited in
// that form: a key goes where its table is, written as the table writes its
// keys; what has no place is refused with the reason.
TEST(ConfigEditing, EveryTomlFormIsEditedInItsOwnForm)
{
    // Where a row appends this to both its text and its expected text, it also shows that the
    // tables after the rig keep their bytes.
    const std::string monitors = "[[screen]]\nprimary = true\nwidth_mm = 597\nheight_mm = 336\n";
    // The rig's measures are floating point, so 10 is written as 10.0 in every form.
    auto eye_x = [](Config& c) { c.rig.eye_x = 10; };
    const EditCase cases[] = {
        {"[rig] header", "[rig]\neye_distance = 650\n" + monitors, eye_x,
         "[rig]\neye_distance = 650\neye_x = 10.0\n" + monitors},
        {"dotted keys", "rig.eye_distance = 650 # measured\n" + monitors, eye_x,
         "rig.eye_distance = 650 # measured\nrig.eye_x = 10.0\n" + monitors},
        {"dotted keys written with blanks and quotes", "\"rig\" . eye_distance = 650\n" + monitors, eye_x,
         "\"rig\" . eye_distance = 650\n\"rig\" . eye_x = 10.0\n" + monitors},
        {"dotted keys, one replaced", "rig.eye_distance = 650\nrig.eye_x = 5\n" + monitors, eye_x,
         "rig.eye_distance = 650\nrig.eye_x = 10.0\n" + monitors},
        {"an inline table", "rig = { eye_distance = 650 }\n" + monitors, eye_x,
         "rig = { eye_distance = 650, eye_x = 10.0 }\n" + monitors},
        {"an empty inline table", "rig = {}\n" + monitors, eye_x, "rig = {eye_x = 10.0}\n" + monitors},
        {"two keys into an inline table", "rig = { eye_distance = 650 }\n" + monitors,
         [](Config& c) { c.rig.eye_x = 10, c.rig.eye_y = -2.5; },
         "rig = { eye_distance = 650, eye_x = 10.0, eye_y = -2.5 }\n" + monitors},
        {"a table only a sub-table's header names", "[rig.notes]\nseat = 1\n", eye_x,
         "[rig.notes]\nseat = 1\n\n[rig]\neye_x = 10.0\n"},
        {"screens as an array of inline tables", "screen = [\n  { primary = true },\n  { x = -640 },\n]\n",
         [](Config& c) { c.screens[1].angle = 45, c.screens[1].monitor.mount_angle = 30; },
         "screen = [\n  { primary = true },\n  { x = -640, angle = 45.0, mount_angle = 30.0 },\n]\n"},
        {"a \"rig\" that is no table", "rig = 5\n", eye_x, std::nullopt,
         "\"rig\" (line 1) is no table: the rig's values cannot be written without rewriting it"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_edit(c);
    }
}

// In-place values are formatted as the file written from scratch formats them.
TEST(ConfigEditing, NumbersAsTheFormatterWritesThem)
{
    for (double v : {0.0, 30.0, 0.1, -2.5, 1e-7, 1e300, 1919.9, 123456789.0, 1e16, double(0.1f)}) {
        Config c;
        // The other members keep their defaults, so the text has one screen table and one angle
        // line.
        c.screens.push_back({.angle = v});
        std::string text = config_text(c);
        // The line ends on both sides pin the whole line. Without the last one, "angle = 0.1"
        // would also be found in "angle = 0.10000000149011612"; the first keeps a longer key that
        // ends in "angle" from matching.
        EXPECT_NE(text.find("\nangle = " + toml_number_text(v) + "\n"), std::string::npos) << text;
    }
}

// A file saved twice: the second save edits what the first wrote, and no
// temporary file is left beside it.
TEST(ConfigEditing, SavedFileIsEditedAgain)
{
    std::filesystem::path path = fresh_dir("twice") / "Wraparc.toml";
    const std::string text = "# mine\n[[screen]]\nprimary = true\nmirror = 1\n";
    write_bytes(path, text);
    // The same loaded file goes into both saves. The second has to find the angle line that the
    // first one added, and turn 10.0 into 20.0 there instead of adding another.
    LoadedConfig file = load_config(path, 0, 0, 640, 360);
    Config now = file.config;
    now.screens[0].angle = 10;
    ASSERT_TRUE(save_config_in_place(file, now, path));
    EXPECT_EQ(read_bytes(path), "# mine\n[[screen]]\nprimary = true\nmirror = 1\nangle = 10.0\n");
    now.screens[0].angle = 20;
    // The text has no top-level key to follow, so this one goes to the very top, above the user's
    // comment.
    now.side_monitors_half_hz = false;
    ASSERT_TRUE(save_config_in_place(file, now, path));
    EXPECT_EQ(read_bytes(path),
              "side_monitors_half_hz = false\n# mine\n[[screen]]\nprimary = true\nmirror = 1\nangle = 20.0\n");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    // A file that did not load is never saved over, and the menu says why.
    struct Refused {
        std::string text;
        // Compared as a prefix: the last row stops inside its parenthesis.
        std::string why;
    } refused[] = {
        {"x = = 1\n", "Wraparc.toml has an error on line 1: fix it, and it loads again"},
        {"# only comments\n\n", "Wraparc.toml holds no settings: fix it, and it loads again"},
        {std::string(max_config_bytes + 1, '#'), "Wraparc.toml cannot be used (the file is larger than 1 MiB"},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(read_config_text(r.text, 0, 0, 640, 360).save_refusal.rfind(r.why, 0), 0u) << r.why;
    // The record is one that was saved without trouble above; what stops this save is the text now
    // on disk, and it must stay as it is.
    write_bytes(path, "x = = 1\n");
    LoadedConfig broken = load_config(path, 0, 0, 640, 360);
    EXPECT_FALSE(save_config_in_place(broken, now, path));
    EXPECT_EQ(read_bytes(path), "x = = 1\n");
}

// The limits are tried on both sides: 64 key parts, 64 levels of nesting and 1 MiB pass, and one
// more of each is refused. Dots and brackets inside strings and comments, and dots in numbers and
// dates, do not count.
TEST(ConfigBounds, DeepKeysAndNestingAreRefusedBeforeParsing)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t fault_line;  // -1: accepted
    } cases[] = {
        {"a key of 64 parts", parts(64) + " = 1\n", -1},
        {"a key of 65 parts", "a = 1\n" + parts(65) + " = 1\n", 2},
        {"a header of 65 parts", "[" + parts(65) + "]\n", 1},
        {"an array-of-tables header of 65 parts", "[[" + parts(65) + "]]\n", 1},
        {"a key of 65 parts in an inline table", "a = { b = 1, " + parts(65) + " = 1 }\n", 1},
        {"dots in values", "a = 1.5\nb = [1.5, 2.5]\nc = 1979-05-27T07:32:00.5Z\n", -1},
        {"dots in strings and comments", "a = \"" + parts(100) + "\"\nb = '" + parts(100) + "' # " + parts(100) +
                                             "\n\"" + parts(100) + "\" = 1\n",
         -1},
        {"escaped quotes", "a = \"\\\"" + parts(100) + "\"\n", -1},
        {"multi-line strings", "a = '''\n[" + parts(100) + "]\n'''\nb = \"\"\"\n" + parts(100) + "\"\"\"\n", -1},
        {"arrays 64 deep", "a = " + std::string(64, '[') + std::string(64, ']') + "\n", -1},
        {"arrays 65 deep", "a = " + std::string(65, '[') + std::string(65, ']') + "\n", 1},
        {"inline tables 65 deep", "a = " + [] {
             // Opens 65 tables, each the value of the b before it, then puts 1 in the innermost
             // and closes all 65.
             std::string t;
             for (int i = 0; i < 65; ++i)
                 t += "{b = ";
             return t + "1" + std::string(65, '}');
         }() + "\n",
         1},
        {"a multi-line array of 64 parts per line", "a = [\n1,\n2]\n" + parts(64) + " = 1\n", -1},
        {"1 MiB", std::string(max_config_bytes, '#'), -1},
        {"1 MiB and a byte", std::string(max_config_bytes + 1, '#'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<BoundsFault> fault = check_toml_bounds(c.text);
        ASSERT_EQ(fault.has_value(), c.fault_line >= 0) << (fault ? fault->description : "");
        if (fault) {
            EXPECT_EQ(fault->line, c.fault_line);
        }
        // What is refused is a parse error and nothing is read from it.
        LoadedConfig loaded = read_config_text(c.text, 0, 0, 640, 360);
        // A refusal alone is not enough: 1 MiB of '#' passes the bounds but holds no settings, so
        // it cannot be saved into either, yet it is no parse error. The refusal is tested first,
        // so diagnostics[0] is looked at only for a text that was refused.
        EXPECT_EQ(!loaded.save_refusal.empty() && loaded.diagnostics[0].kind == DiagnosticKind::parse_error,
                  fault.has_value());
    }
}

}  // namespace
