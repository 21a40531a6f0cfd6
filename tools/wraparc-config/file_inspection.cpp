// Every reading rule here asks toml++ the same question the plugin's reader
// asks (value_or with a default of the same type) so that the verdicts cannot
// drift from what the plugin does; only the wording of the reasons is ours.
#include "file_inspection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

// As in the plugin's reader: without this, a control character in a table
// header trips toml++'s key assertion instead of giving a parse error.
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include "core/rig_reading.h"
#include "core/toml_guard.h"

namespace {

// Turns the text of a configuration file into warnings and an ordered list of the screens it
// describes. inspect_config_text parses the guarded text; a parse error ends the work there,
// otherwise an Inspector walks the root table. It takes the rig first, then unknown top-level
// keys, the switches and the screen array, and last the keys of the first three screen tables.
// Warnings go through warn into the FileInspection that inspect stores in result_, so inspect must
// be the entry point. ReadAs selects the reading rule that inspect_value applies to a key.
enum class ReadAs { floating, position, single, int32, boolean };

// Ties a key to its reading rule. The key is a view, so the text behind it must outlive the rule;
// here it points to string literals.
struct KeyRule {
    std::string_view key;
    ReadAs read_as;
};

// The keys of one screen table and how the plugin reads each.
constexpr KeyRule screen_keys[] = {
    {"x", ReadAs::position},         {"y", ReadAs::position},          {"w", ReadAs::position},
    {"h", ReadAs::position},         {"cropx", ReadAs::int32},         {"cropy", ReadAs::int32},
    {"translatex", ReadAs::single},  {"translatey", ReadAs::single},   {"translatez", ReadAs::single},
    {"angle", ReadAs::floating},     {"fov", ReadAs::floating},        {"primary", ReadAs::boolean},
};

// Used twice by inspect: to keep these keys out of the unknown-key warnings, and as the list of
// values to test as booleans. A switch added here gets both.
constexpr std::string_view switch_keys[] = {"anti_alias_center_screen_only", "side_monitors_half_hz",
                                            "side_monitors_half_hz_btb_only"};

// Only names the keys for the unknown-key test and its suggestions; which array wins is decided in
// inspect, not by the order here.
constexpr std::string_view screen_array_keys[] = {"screen", "camera"};

// toml++ counts lines from 1, so a parsed node never gives the 0 that Warning reserves for "no
// line".
int32_t line_of(const toml::node& node)
{
    return int32_t(node.source().begin.line);
}

// The article is part of the text because callers put it straight after "is" or "holds".
std::string type_name(const toml::node& node)
{
    switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "no value";
    }
}

// The value as written (near enough: toml++'s own formatting), short.
std::string value_text(const toml::node& node)
{
    // Tables and arrays are named by type, since printing their whole content would swamp a
    // one-line warning.
    if (node.is_table() || node.is_array())
        return type_name(node);
    std::ostringstream out;
    // visit passes the value with its concrete type, so one generic lambda serves strings,
    // numbers, booleans and dates alike.
    node.visit([&out](const auto& value) { out << toml::toml_formatter{value}; });
    std::string text = out.str();
    // 37 characters plus the three dots make 40, so a shortened text is never longer than the
    // longest one left whole.
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

std::string lower(std::string_view text)
{
    std::string result(text);
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values other than EOF, which a plain char from a non-ASCII key can be.
    for (char& c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// A known key the unknown one was probably meant to be: same letters in
// another case, or a plural.
std::string suggestion(std::string_view key, const std::vector<std::string_view>& known)
{
    // Only the unknown key is lowered, so the candidates must be lower case to match. "FOV"
    // becomes "fov" and equals the candidate; "Screens" becomes "screens", which is "screen" plus
    // "s". The first match in the order of known wins, and no match gives an empty string that
    // callers can append as it is.
    std::string low = lower(key);
    for (std::string_view candidate : known) {
        std::string want(candidate);
        if (low == want || low == want + "s" || low + "s" == want)
            return "; did you mean " + quoted(candidate) + "?";
    }
    return "";
}

// Whole number within the 32-bit range, as the plugin's truncation needs.
bool fits_int32_after_truncation(double value)
{
    // The bounds are open and one beyond the type's range because truncation drops the fraction:
    // -2147483648.5 becomes -2147483648 and 2147483647.9 becomes 2147483647, both valid, while
    // 2147483648.0 is refused.
    return value > -2147483649.0 && value < 2147483648.0;  // false for NaN
}

// Serves one inspection: the resolution is fixed at construction and used only in the wording of
// the fallback, and the result belongs to the caller of inspect.
class Inspector {
public:
    Inspector(int32_t width, int32_t height) : width_(width), height_(height) {}

    void inspect(const toml::table& root, FileInspection& result);

private:
    // Dereferences result_ without a test, so it may run only after inspect has set it. The key is
    // copied because the view may point into the parsed table, which does not outlive
    // inspect_config_text.
    void warn(int32_t line, int32_t screen, std::string_view key, std::string text)
    {
        result_->warnings.push_back({line, screen, std::string(key), std::move(text)});
    }

    std::string fallback() const
    {
        return "one screen of the game's resolution (" + std::to_string(width_) + "x" + std::to_string(height_) +
               " here)";
    }

    const toml::array* qualifying_array(const toml::table& root, std::string_view key, bool report);
    void inspect_value(const toml::node& node, const KeyRule& rule, int32_t screen);
    void inspect_screen_table(const toml::table& table, int32_t screen);
    void inspect_rig(const toml::table& root);

    int32_t width_;
    int32_t height_;
    // Not owned; points to the caller's object from the start of inspect.
    FileInspection* result_ = nullptr;
};

// The plugin takes an array under key only when it is non-empty and every
// element is a table. When report is set, says why another value is not taken.
const toml::array* Inspector::qualifying_array(const toml::table& root, std::string_view key, bool report)
{
    // An absent key is no mistake, so it returns null without a warning. The other null results
    // leave a reason behind.
    const toml::node* node = root.get(key);
    if (node == nullptr)
        return nullptr;
    const toml::array* array = node->as_array();
    std::string reason;
    if (array == nullptr) {
        // Writing [screen] with single brackets makes a table rather than an array of tables,
        // hence the extra hint for that case.
        reason = "is " + type_name(*node) + ", not an array of tables";
        if (node->is_table())
            reason += " (write [[" + std::string(key) + "]] headers, with two brackets)";
    } else if (array->empty()) {
        reason = "is an empty array";
    } else {
        // One element that is no table disqualifies the whole array, so the search stops at the
        // first and names it with its own line.
        for (const toml::node& element : *array) {
            if (!element.is_table()) {
                reason = "holds " + type_name(element) + " (" + value_text(element) + ", line " +
                         std::to_string(line_of(element)) + "), so it is no array of tables";
                break;
            }
        }
        // An empty reason means that the array is non-empty and holds tables only. Callers rely on
        // this when they use as_table() on its elements without a null test.
        if (reason.empty())
            return array;
    }
    if (report)
        warn(line_of(*node), -1, key, quoted(key) + " " + reason + ": the plugin reads no screen from it");
    return nullptr;
}

void Inspector::inspect_value(const toml::node& node, const KeyRule& rule, int32_t screen)
{
    // Built before the rule is known because each warning below starts with the same "key = value"
    // text.
    std::string name = quoted(rule.key) + " = " + value_text(node);
    int32_t line = line_of(node);
    auto rejected = [&](std::string reason, std::string_view used) {
        warn(line, screen, rule.key, name + " " + reason + "; the plugin uses " + std::string(used));
    };
    switch (rule.read_as) {
    case ReadAs::floating:
    case ReadAs::position:
    case ReadAs::single: {
        // A default that no accepted value can give twice tells a refusal.
        double low = node.value_or(0.0), high = node.value_or(1.0);
        // A refused value returns the two defaults, 0 and 1. An accepted one returns itself both
        // times: 0 gives 0 and 0, 1 gives 1 and 1. So only a refusal gives this pair. NaN compares
        // unequal to both and goes on to the checks below.
        if (low == 0.0 && high == 1.0) {
            if (node.is_integer())
                rejected("is an integer too large to be converted exactly to floating point", "0");
            else
                rejected("is " + type_name(node) + ", not a number", "0");
            return;
        }
        // Positions are read as floating point and then cut to whole numbers: 10.7 is reported as
        // truncated to 10. The range test must come first, because converting a double outside the
        // int32_t range is undefined. NaN and infinities fail it too, so they are reported as out
        // of range.
        if (rule.read_as == ReadAs::position) {
            if (!fits_int32_after_truncation(low)) {
                rejected("is out of the 32-bit integer range", "0");
            } else if (low != std::trunc(low)) {
                warn(line, screen, rule.key,
                     name + " is not a whole number; the plugin truncates it to " +
                         std::to_string(int32_t(low)));
            }
            return;
        }
        // This test comes before the single-precision one, so that an inf or nan written in the
        // file is not blamed on the narrower type. A value such as 1e39 is finite as a double but
        // beyond float's largest value, about 3.4e38, and reaches the second message.
        if (!std::isfinite(low)) {
            warn(line, screen, rule.key, name + " is not a finite number: the camera cannot use it");
        } else if (rule.read_as == ReadAs::single && !std::isfinite(float(low))) {
            warn(line, screen, rule.key,
                 name + " is out of the single-precision range; the plugin makes it " +
                     (low > 0 ? "inf" : "-inf"));
        }
        return;
    }
    case ReadAs::int32: {
        int32_t low = node.value_or(int32_t{0}), high = node.value_or(int32_t{1});
        // The same two-default test with integers. The branches below only find the reason for the
        // refusal; the outcome, 0, is the same in all of them.
        if (low == 0 && high == 1) {
            if (node.is_integer()) {
                rejected("is out of the 32-bit integer range", "0");
            } else if (node.is_floating_point()) {
                double value = node.as_floating_point()->get();
                // 1.5 is refused for its fraction, 3e9 for its size. Infinities and NaN fail
                // isfinite and fall into the range message.
                if (std::isfinite(value) && value != std::trunc(value))
                    rejected("is not a whole number", "0");
                else
                    rejected("is out of the 32-bit integer range", "0");
            } else {
                rejected("is " + type_name(node) + ", not an integer", "0");
            }
            return;
        }
        // toml++ accepts a boolean where an integer is asked for, so this value was not refused:
        // true arrives here as 1, false as 0.
        if (node.is_boolean())
            warn(line, screen, rule.key,
                 name + " is a boolean, not an integer; the plugin reads it as " + std::to_string(low));
        return;
    }
    case ReadAs::boolean: {
        bool low = node.value_or(false), high = node.value_or(true);
        // Getting each default back means a refusal. The replacement named depends on the key, so
        // a new boolean key in screen_keys whose default is true would need its own case here.
        if (!low && high) {
            // The switches default to true, "primary" to false.
            rejected("is " + type_name(node) + ", not a boolean", rule.key == "primary" ? "false" : "true");
            return;
        }
        // An integer is accepted as a boolean, so the value is used, but the player is told which
        // way it was read.
        if (node.is_integer())
            warn(line, screen, rule.key,
                 name + " is an integer, not a boolean; the plugin reads it as " + (low ? "true" : "false"));
        return;
    }
    }
}

void Inspector::inspect_screen_table(const toml::table& table, int32_t screen)
{
    // Collects the ordinary and the monitor keys so that suggestion can propose either kind for a
    // misspelt key.
    std::vector<std::string_view> known;
    for (const KeyRule& rule : screen_keys)
        known.push_back(rule.key);
    known.insert(known.end(), std::begin(monitor_keys), std::end(monitor_keys));
    // The shared reader judges the monitor keys and reports through this callback, which adds the
    // screen's index. Its return value is not needed here.
    read_monitor_keys(table, [&](std::string_view key, int32_t line, const std::string& text) {
        warn(line, screen, key, text);
    });
    for (auto&& [key, node] : table) {
        std::string_view name = key.str();  // clang 14 cannot capture a structured binding
        // Already judged by read_monitor_keys above; without this skip they would be reported as
        // unknown, since screen_keys does not list them.
        if (std::find(std::begin(monitor_keys), std::end(monitor_keys), name) != std::end(monitor_keys))
            continue;
        auto rule = std::find_if(std::begin(screen_keys), std::end(screen_keys),
                                 [name](const KeyRule& r) { return r.key == name; });
        if (rule == std::end(screen_keys)) {
            // Takes the line of the key itself, not of its value, because the name is what is
            // wrong.
            warn(int32_t(key.source().begin.line), screen, key.str(),
                 "unknown key " + quoted(key.str()) + " is ignored" + suggestion(key.str(), known));
            continue;
        }
        inspect_value(node, *rule, screen);
    }
}

void Inspector::inspect_rig(const toml::table& root)
{
    // The callback passes -1 as the screen because these findings concern the rig as a whole.
    read_rig_keys(root, [&](std::string_view key, int32_t line, const std::string& text) {
        warn(line, -1, key, text);
    });
    // The lookup gives null both when the key is missing and when it holds something other than a
    // table; in either case there are no inner keys to compare.
    const toml::table* rig = root["rig"].as_table();
    if (rig == nullptr)
        return;
    std::vector<std::string_view> known(std::begin(rig_table_keys), std::end(rig_table_keys));
    for (auto&& [key, node] : *rig) {
        if (std::find(known.begin(), known.end(), key.str()) == known.end())
            warn(int32_t(key.source().begin.line), -1, key.str(),
                 "unknown key " + quoted(key.str()) + " in [rig] is ignored" + suggestion(key.str(), known));
    }
}

void Inspector::inspect(const toml::table& root, FileInspection& result)
{
    result_ = &result;
    // Returns early with the flag set and one warning without line or key, since there is no place
    // in the file to point to. result.screens stays empty.
    if (root.empty()) {
        result.empty_file = true;
        warn(0, -1, "",
             "the file holds no key: the plugin shows \"Wraparc.toml is empty, continuing with default config.\" "
             "and uses " + fallback());
        return;
    }

    // Top level: the switches, the screen arrays, nothing else.
    std::vector<std::string_view> known(std::begin(switch_keys), std::end(switch_keys));
    known.insert(known.end(), std::begin(screen_array_keys), std::end(screen_array_keys));
    // "rig" has to be listed here, or a valid rig table would be reported as an unknown key.
    known.push_back("rig");
    inspect_rig(root);
    for (auto&& [key, node] : root) {
        if (std::find(known.begin(), known.end(), key.str()) != known.end())
            continue;
        warn(int32_t(key.source().begin.line), -1, key.str(),
             "unknown key " + quoted(key.str()) + " is ignored" + suggestion(key.str(), known));
    }
    for (std::string_view key : switch_keys) {
        if (const toml::node* node = root.get(key))
            inspect_value(*node, {key, ReadAs::boolean}, -1);
    }

    // The screen array: "camera" wins when it qualifies.
    const toml::array* tables = qualifying_array(root, "camera", true);
    std::string_view array_key = "camera";
    // Reached with a usable "camera"; "screen" is then never examined for its own faults, only
    // reported as ignored. Otherwise "screen" is tried, after qualifying_array has already
    // explained what was wrong with "camera", if it was there.
    if (tables != nullptr) {
        if (const toml::node* ignored = root.get("screen"))
            warn(line_of(*ignored), -1, "screen",
                 "\"screen\" is ignored because \"camera\" holds an array of tables, which the plugin reads instead");
    } else {
        tables = qualifying_array(root, "screen", true);
        array_key = "screen";
    }
    if (tables == nullptr) {
        // A file that has only switches gets no warning here, as leaving out the screens is
        // allowed. The message is for files that tried to define screens and failed.
        if (root.contains("camera") || root.contains("screen"))
            warn(0, -1, "", "no usable screen array: the plugin uses " + fallback());
        return;
    }

    // The plugin's order: each primary table goes to the front, the others to the back.
    std::vector<std::size_t> order;
    std::vector<std::size_t> primaries;
    // Inserting at the front reverses the primaries. With four tables of which the second and
    // third are primary, order grows as 0; 1 0; 2 1 0; 2 1 0 3. The third table becomes screen 0
    // and the fourth ends at position 3, past the limit. A primary value that cannot be read as a
    // boolean counts as false.
    for (std::size_t i = 0; i < tables->size(); ++i) {
        const toml::table& table = *tables->get(i)->as_table();
        if (table["primary"].value_or(false)) {
            order.insert(order.begin(), i);
            primaries.push_back(i);
        } else {
            order.push_back(i);
        }
    }
    // Records the source of each table in the new order, so an index into result.screens is a
    // screen number, while table_number keeps the 1-based place in the file's array.
    for (std::size_t position = 0; position < order.size(); ++position) {
        const toml::table& table = *tables->get(order[position])->as_table();
        ScreenSource source;
        source.line = line_of(table);
        source.table_number = int32_t(order[position] + 1);
        source.array_key = std::string(array_key);
        for (auto&& [key, node] : table)
            source.key_lines[std::string(key.str())] = line_of(node);
        result.screens.push_back(std::move(source));
    }

    auto table_line = [&](std::size_t i) { return line_of(*tables->get(i)); };
    // A single table needs no "primary", so the warning starts at two. With no primaries, order is
    // the file's order, which makes table 0 screen 0.
    if (tables->size() > 1 && primaries.empty()) {
        warn(table_line(0), 0, "primary",
             "no table sets \"primary = true\": the first table becomes screen 0, the centre screen");
    } else if (primaries.size() > 1) {
        // primaries is in file order, so its last entry is the one inserted at the front last and
        // therefore screen 0. The warning is placed on that table's line.
        std::string lines;
        for (std::size_t i : primaries)
            lines += (lines.empty() ? "" : ", ") + std::to_string(table_line(i));
        warn(table_line(primaries.back()), 0, "primary",
             std::to_string(primaries.size()) + " tables set \"primary = true\" (lines " + lines +
                 "): the last of them becomes screen 0, the centre screen, the others follow in reverse order");
    }

    for (std::size_t position = 0; position < order.size(); ++position) {
        const toml::table& table = *tables->get(order[position])->as_table();
        int32_t screen = int32_t(position);
        // Dropped tables get this one warning and no look at their keys, as nothing in them takes
        // effect. The count in the message is that of all tables, not of those dropped.
        if (position >= 3) {
            warn(line_of(table), screen, "",
                 "more than three screens: the plugin drops this one and shows \"Wraparc.toml defines " +
                     std::to_string(order.size()) + " screens; only the first three are used.\"");
            continue;
        }
        inspect_screen_table(table, screen);
    }
}

}  // namespace

FileInspection inspect_config_text(std::string_view text, int32_t width, int32_t height)
{
    FileInspection result;
    toml::table root;
    try {
        root = toml::parse(guard_toml_text(text));
    } catch (const toml::parse_error& error) {
        // The description is copied into a string because the error object is gone once the
        // handler ends. Returning here keeps the warnings and screens empty, as ParseFailure's
        // user expects.
        result.parse_failure = ParseFailure{std::string(error.description()), int32_t(error.source().begin.line),
                                            int32_t(error.source().begin.column)};
        return result;
    }
    // The temporary Inspector holds a pointer to result only for this one call, so no pointer
    // outlives it.
    Inspector(width, height).inspect(root, result);
    return result;
}
