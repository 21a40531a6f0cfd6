// The one translation unit that includes toml++ (about 6 s to compile). It
// reads a file once and says, as data, everything it did with each value.
#include "core/config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

// toml++ 3.3 asserts that a table header's key starts with a key character,
// and under NDEBUG tells the optimiser to assume it; a header such as
// "[[\x05a]]" breaks that. An assert would end the host's process, an
// assumption is undefined behaviour; without either the parser goes on to its
// own parse error ("expected bare key starting character ..."), which is what
// MinGW's GCC 12 (no __builtin_assume) builds anyway.
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT_ASSUME
// Has to stand between the two includes: preprocessor.h defines the macro first, and as it is
// included only once, toml.h does not define it again. The expression is discarded without being
// evaluated.
#define TOML_ASSERT_ASSUME(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include "core/config_keys.h"
#include "core/config_values.h"
#include "core/platform_io.h"
#include "core/toml_bounds.h"
#include "core/toml_guard.h"

namespace {

// toml++ counts lines from 1, so 0 stays free for diagnostics that have no line.
int32_t line_of(const toml::node& node)
{
    return int32_t(node.source().begin.line);
}

// The article is part of the text, so callers can put it straight after "is " or "holds ".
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
    // A table or an array is named by its type, because its formatted content could run over many
    // lines of a message.
    if (node.is_table() || node.is_array())
        return type_name(node);
    std::ostringstream out;
    node.visit([&out](const auto& value) { out << toml::toml_formatter{value}; });
    std::string text = out.str();
    // Counted in bytes: 40 stay as they are, 41 are cut to 37 plus the three dots, which makes 40
    // again.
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
    for (char& c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// A known key the unknown one was probably meant to be: same letters in
// another case, or a plural.
std::string suggestion(std::string_view key, const std::vector<std::string_view>& known)
{
    // Only the unknown key is lowered; candidates are compared as they are, which works as long as
    // the known keys are in lower case. "Cameras" becomes "cameras" and matches "camera" plus an
    // s. The first match wins.
    std::string low = lower(key);
    for (std::string_view candidate : known) {
        std::string want(candidate);
        if (low == want || low == want + "s" || low + "s" == want)
            return "; did you mean " + quoted(candidate) + "?";
    }
    return "";
}

// Positions and sizes are read as doubles so that 1919.9 gives 1919: an int
// value_or would refuse a fractional float and give the default.
bool fits_int32_after_truncation(double value)
{
    // The limits lie one beyond the integer range and are excluded, because truncation moves
    // towards zero: 2147483647.9 gives 2147483647 and -2147483648.9 gives -2147483648, both of
    // which fit.
    return value > -2147483649.0 && value < 2147483648.0;  // false for NaN
}

// Walks one parsed table once and fills a LoadedConfig in place: the values into config, the
// places in the text into source, and whatever was ignored or replaced into diagnostics. The text
// given must be the one held in out.source.text, because spot_of applies offsets from positions_
// to that string. The width and height are used in messages only; the fallback screen itself is
// added by read_config_text.
class Reader {
public:
    Reader(std::string_view text, int32_t w, int32_t h, LoadedConfig& out)
        : positions_(text), width_(w), height_(h), out_(out)
    {
    }

    void read(const toml::table& root);

private:
    void add(DiagnosticKind kind, int32_t line, int32_t screen, std::string_view key, std::string text)
    {
        // The literal 0 is the column: findings about values carry a line, and columns are kept
        // for parse errors.
        out_.diagnostics.push_back({kind, line, 0, screen, std::string(key), std::move(text)});
    }
    void note(int32_t line, int32_t screen, std::string_view key, std::string text)
    {
        add(DiagnosticKind::note, line, screen, key, std::move(text));
    }

    std::string fallback() const
    {
        return "one screen of the game's resolution (" + std::to_string(width_) + "x" + std::to_string(height_) +
               " here)";
    }

    const toml::array* qualifying_array(const toml::table& root, std::string_view key);
    std::optional<double> read_value(const toml::node* node, std::string_view key, ReadAs read_as, double fallback,
                                     int32_t screen);
    template <class Record>
    void read_keys(const toml::table& table, std::span<const KeyRule<Record>> rules, Record& record, int32_t screen);
    void unknown_keys(const toml::table& table, const std::vector<std::string_view>& known, int32_t screen,
                      std::string_view in_table, DiagnosticKind kind = DiagnosticKind::note);
    const toml::table* section(const toml::table& root, std::string_view key, std::string_view without_it);
    ScreenConfig read_screen(const toml::table& table, int32_t screen);
    void read_rig(const toml::table& root, RigKeys& rig);
    CalibrationKeys read_calibration(const toml::table& root);
    HeadTrackingKeys read_head_tracking(const toml::table& root);
    LogDetail read_log(const toml::table& root);
    TableSpot spot_of(const toml::table& table, std::string name, bool root);

    TextPositions positions_;
    int32_t width_;
    int32_t height_;
    // The caller's object, filled while reading. If something throws midway it is left half
    // filled, which read_config_text clears up afterwards.
    LoadedConfig& out_;
};

// An array under key is taken only when it is non-empty and every element is
// a table; otherwise a note says why not.
const toml::array* Reader::qualifying_array(const toml::table& root, std::string_view key)
{
    // An absent key is no finding and gives null silently. The notes below are for a key that is
    // present but cannot serve as a list of screens.
    const toml::node* node = root.get(key);
    if (node == nullptr)
        return nullptr;
    const toml::array* array = node->as_array();
    std::string reason;
    if (array == nullptr) {
        reason = "is " + type_name(*node) + ", not an array of tables";
        if (node->is_table())
            reason += " (write [[" + std::string(key) + "]] headers, with two brackets)";
    } else if (array->empty()) {
        reason = "is an empty array";
    } else {
        // Stops at the first element that is no table and names it with its own line, while the
        // note as a whole is filed under the line of the array.
        for (const toml::node& element : *array) {
            if (!element.is_table()) {
                reason = "holds " + type_name(element) + " (" + value_text(element) + ", line " +
                         std::to_string(line_of(element)) + "), so it is no array of tables";
                break;
            }
        }
        if (reason.empty())
            return array;
    }
    note(line_of(*node), -1, key, quoted(key) + " " + reason + ": the plugin reads no screen from it");
    return nullptr;
}

// Each reading rule is toml++'s value_or with a default of the rule's type;
// a default that no accepted value can give twice tells a refusal. Absent or
// refused, a key gives its fallback (a measure none).
std::optional<double> Reader::read_value(const toml::node* node, std::string_view key, ReadAs read_as,
                                         double fallback, int32_t screen)
{
    // The result for an absent or refused key. A measure has no default that would make sense, so
    // it stays empty and the record can tell "not given" from a number.
    const std::optional<double> otherwise =
        read_as == ReadAs::measure ? std::nullopt : std::optional<double>(fallback);
    if (node == nullptr)
        return otherwise;
    std::string name = quoted(key) + " = " + value_text(*node);
    int32_t line = line_of(*node);
    // The single way out for a refused value. The first refused measure is also kept in
    // rig.unusable, and later ones do not overwrite it; as read_rig runs before the screens are
    // read, a fault in [rig] comes before one in a screen table.
    auto refused = [&](const std::string& reason) {
        if (read_as == ReadAs::measure && out_.config.rig.unusable.empty())
            out_.config.rig.unusable = std::string(key) + " = " + value_text(*node) + " on line " +
                                       std::to_string(line) + " " + reason;
        // The fallback travels as a double for every kind of rule, so it is turned back into true
        // or false, a filter name or a number to read as it would in the file.
        std::string used = read_as == ReadAs::measure  ? "the rig is left out"
                           : read_as == ReadAs::boolean ? std::string("the plugin uses ") + (fallback != 0 ? "true" : "false")
                           : read_as == ReadAs::filter
                               ? std::string("the plugin uses \"") + scale_filter_name(ScaleFilter(int(fallback))) + "\""
                               : "the plugin uses " + shortest_number_text(fallback);
        add(DiagnosticKind::replaced, line, screen, key, name + " " + reason + "; " + used);
        return otherwise;
    };
    // A number that reads fine but cannot be used takes the default.
    auto usable = [&](double value) {
        // The limits of a key live in unusable_reason, looked up by name; an empty reason means
        // the value may be used.
        std::string reason = unusable_reason(key, value);
        return reason.empty() ? std::optional<double>(value) : refused(reason);
    };
    switch (read_as) {
    case ReadAs::floating:
    case ReadAs::measure:
    case ReadAs::position:
    case ReadAs::single: {
        // Asking twice with different defaults exposes a refusal: a written 0 gives 0 and 0, a
        // written 1 gives 1 and 1, and only a value that cannot be converted gives 0 and 1. A
        // single call could not tell a refused value from a written default.
        double low = node->value_or(0.0), high = node->value_or(1.0);
        if (low == 0.0 && high == 1.0) {
            // An integer reaches this point when a double cannot hold it exactly, for example
            // 9007199254740993. Saying that it is not a number would mislead.
            if (node->is_integer())
                return refused("is an integer too large to be converted exactly to floating point");
            return refused("is " + type_name(*node) + ", not a number");
        }
        // The range is tested before the casts, since converting a double outside the range to
        // int32_t is undefined. 1919.9 passes, leaves a note and is used as 1919; NaN fails the
        // range test.
        if (read_as == ReadAs::position) {
            if (!fits_int32_after_truncation(low))
                return refused("is out of the 32-bit integer range");
            if (low != std::trunc(low))
                note(line, screen, key,
                     name + " is not a whole number; the plugin truncates it to " + std::to_string(int32_t(low)));
            return usable(std::trunc(low));
        }
        // A finite value such as 1e39 would become infinite in single precision. An infinity or
        // NaN written as such is left to unusable_reason.
        if (read_as == ReadAs::single && std::isfinite(low) && !std::isfinite(float(low)))
            return refused("is out of the single-precision range");
        return usable(low);
    }
    case ReadAs::int32: {
        // toml++ 3.3 casts a float to int64_t unchecked before its range test
        // (undefined for 1e300): a float is judged here, as value_or would.
        int32_t low = 0, high = 1;
        // Only a whole float within the range sets both variables: 3.0 gives 3 and 3. For 3.5,
        // 1e300 or NaN they stay 0 and 1, which the test below takes as a refusal, just as for
        // value_or.
        if (const toml::value<double>* f = node->as_floating_point()) {
            double value = f->get();
            if (value == std::trunc(value) && value >= INT32_MIN && value <= INT32_MAX)  // false for NaN, inf
                low = high = int32_t(value);
        } else {
            low = node->value_or(int32_t{0});
            high = node->value_or(int32_t{1});
        }
        if (low == 0 && high == 1) {
            if (node->is_integer())
                return refused("is out of the 32-bit integer range");
            if (node->is_floating_point()) {
                double value = node->as_floating_point()->get();
                // Separates the two ways a float fails: 3.5 is not whole, while 1e300 is whole but
                // too large. Infinity and NaN share the second message.
                if (std::isfinite(value) && value != std::trunc(value))
                    return refused("is not a whole number");
                return refused("is out of the 32-bit integer range");
            }
            return refused("is " + type_name(*node) + ", not an integer");
        }
        // A boolean does convert to 0 or 1, so it is accepted with a note instead of being
        // replaced.
        if (node->is_boolean())
            note(line, screen, key, name + " is a boolean, not an integer; the plugin reads it as " + std::to_string(low));
        return usable(double(low));
    }
    case ReadAs::filter: {
        std::optional<std::string_view> text = node->value<std::string_view>();
        if (!text)
            return refused("is " + type_name(*node) + ", not a string");
        std::optional<ScaleFilter> filter = scale_filter_named(*text);
        if (!filter)
            return refused("is neither \"linear\" nor \"point\"");
        // The filter is returned as its enumerator's number, because the rules of all kinds share
        // one optional double; insert_keys turns it back into a name when writing.
        return double(int(*filter));
    }
    case ReadAs::boolean: {
        // The same double question as for numbers: true gives true twice, false gives false twice,
        // and false followed by true can only be a refusal.
        bool low = node->value_or(false), high = node->value_or(true);
        if (!low && high)
            return refused("is " + type_name(*node) + ", not a boolean");
        if (node->is_integer())
            note(line, screen, key,
                 name + " is an integer, not a boolean; the plugin reads it as " + (low ? "true" : "false"));
        return low ? 1.0 : 0.0;
    }
    }
    return otherwise;
}

template <class Record>
void Reader::read_keys(const toml::table& table, std::span<const KeyRule<Record>> rules, Record& record,
                       int32_t screen)
{
    // Runs through the rules and not through the table, so missing keys are handled too: set then
    // receives the fallback, or nothing for a measure. A rule without a setter is still read, for
    // the sake of its diagnostics.
    for (const KeyRule<Record>& rule : rules) {
        std::optional<double> value = read_value(table.get(rule.key), rule.key, rule.read_as, rule.fallback, screen);
        if (rule.set != nullptr)
            rule.set(record, value);
    }
}

template <class Record>
void add_names(std::vector<std::string_view>& names, std::span<const KeyRule<Record>> rules)
{
    for (const KeyRule<Record>& rule : rules)
        names.push_back(rule.key);
}

// in_table: " in [rig]", or empty for the top level and the screens.
void Reader::unknown_keys(const toml::table& table, const std::vector<std::string_view>& known, int32_t screen,
                          std::string_view in_table, DiagnosticKind kind)
{
    // Names are compared exactly, so a known key in another case is unknown too and gets a
    // suggestion. The line is that of the key itself, not of its value.
    for (auto&& [key, node] : table) {
        if (std::find(known.begin(), known.end(), key.str()) == known.end())
            add(kind, int32_t(key.source().begin.line), screen, key.str(),
                "unknown key " + quoted(key.str()) + std::string(in_table) + " is ignored" +
                    suggestion(key.str(), known));
    }
}

// The table under key, or nothing (said, with what the plugin does without it).
const toml::table* Reader::section(const toml::table& root, std::string_view key, std::string_view without_it)
{
    const toml::node* node = root.get(key);
    if (node == nullptr)
        return nullptr;
    // A key of the wrong type gives null like an absent one, so callers have one case to handle
    // and fall back to their defaults; the difference is only in the diagnostic.
    const toml::table* table = node->as_table();
    if (table == nullptr)
        add(DiagnosticKind::replaced, line_of(*node), -1, key,
            quoted(key) + " is " + type_name(*node) + ", not a table ([" + std::string(key) + "]): the plugin uses " +
                std::string(without_it));
    return table;
}

ScreenConfig Reader::read_screen(const toml::table& table, int32_t screen)
{
    // A screen table mixes the screen's own keys with those of its monitor. Both name lists have
    // to be complete before the unknown keys are looked for, or the monitor keys would be reported
    // as ignored.
    std::vector<std::string_view> known;
    add_names<ScreenConfig>(known, screen_rules);
    add_names<MonitorKeys>(known, monitor_rules);
    unknown_keys(table, known, screen, "");
    ScreenConfig s;
    read_keys<ScreenConfig>(table, screen_rules, s, screen);
    read_keys<MonitorKeys>(table, monitor_rules, s.monitor, screen);
    return s;
}

void Reader::read_rig(const toml::table& root, RigKeys& rig)
{
    // Without a usable table the record keeps the state it came with, and no setter runs.
    const toml::table* table = section(root, "rig", "no rig");
    if (table == nullptr)
        return;
    std::vector<std::string_view> known;
    add_names<RigKeys>(known, rig_rules);
    unknown_keys(*table, known, -1, " in [rig]");
    read_keys<RigKeys>(*table, rig_rules, rig, -1);
}

// [log] level: one of the level names; another value keeps "info", said with its line.
LogDetail Reader::read_log(const toml::table& root)
{
    const toml::table* table = section(root, "log", "\"info\"");
    if (table == nullptr)
        return LogDetail::info;
    unknown_keys(*table, {"level"}, -1, " in [log]");
    const toml::node* value = table->get("level");
    if (value == nullptr)
        return LogDetail::info;
    std::optional<std::string_view> name = value->value<std::string_view>();
    // The position in log_detail_names is used as the enumerator's value, so both must keep the
    // same order. A value that is no string leaves name empty, skips the loop and ends in the
    // diagnostic below, as an unknown name does.
    for (std::size_t i = 0; name && i < std::size(log_detail_names); ++i) {
        if (*name == log_detail_names[i])
            return LogDetail(i);
    }
    add(DiagnosticKind::replaced, line_of(*value), -1, "level",
        "\"level\" = " + value_text(*value) + " in [log] is not \"error\", \"warning\", \"info\" or \"debug\"; "
        "the plugin uses \"info\"");
    return LogDetail::info;
}

// Each action's key, as a name such as "Ctrl+F9"; a name we do not know
// keeps the default, said with its line.
CalibrationKeys Reader::read_calibration(const toml::table& root)
{
    CalibrationKeys keys;
    const toml::table* table = section(root, "calibration", "its default keys");
    if (table == nullptr)
        return keys;
    std::vector<std::string_view> known;
    for (std::size_t i = 0; i < calibration_action_count; ++i)
        known.push_back(action_name(CalibrationAction(i)));
    unknown_keys(*table, known, -1, " in [calibration]", DiagnosticKind::replaced);
    const CalibrationKeys defaults;
    int32_t lines[calibration_action_count] = {};  // 0: the default
    for (std::size_t i = 0; i < calibration_action_count; ++i) {
        const toml::node* value = table->get(known[i]);
        if (value == nullptr)
            continue;
        // Two failures end in the same place: a value that is no string leaves name empty, and a
        // string that parse_key_binding refuses leaves binding empty. The message tells them apart
        // by looking at name.
        std::optional<std::string_view> name = value->value<std::string_view>();
        std::optional<KeyBinding> binding = name ? parse_key_binding(*name) : std::nullopt;
        if (!binding) {
            add(DiagnosticKind::replaced, line_of(*value), -1, known[i],
                quoted(known[i]) + " = " + value_text(*value) +
                    (name ? " names a key the plugin does not know" : " is " + type_name(*value) + ", not a key name") +
                    "; the plugin uses " + binding_text(defaults.keys[i]));
            continue;
        }
        // The line is stored with the binding because it decides below which of two clashing
        // actions gives way; 0 stays for actions that kept their default.
        keys.keys[i] = *binding;
        lines[i] = line_of(*value);
    }
    // Two actions on one key: the one written later keeps its default (if
    // that is the other's key now, the other gives way too), so every action
    // keeps a key of its own.
    auto later = [&](std::size_t a, std::size_t b) { return lines[a] > lines[b] || (lines[a] == lines[b] && a > b); };
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t a = 0; a < calibration_action_count && !moved; ++a) {
            for (std::size_t b = 0; b < calibration_action_count && !moved; ++b) {
                if (a == b || !(keys.keys[a] == keys.keys[b]) || !later(b, a) || lines[b] == 0)
                    continue;
                // Built before the binding is reset, because the message quotes the key that is
                // being given up.
                std::string other = quoted(known[a]) + (lines[a] == 0 ? " (its default key)"
                                                                      : " (line " + std::to_string(lines[a]) + ")");
                add(DiagnosticKind::replaced, lines[b], -1, known[b],
                    quoted(known[b]) + " = \"" + binding_text(keys.keys[b]) + "\" is also the key of " + other +
                        ", which acts on it; the plugin uses " + binding_text(defaults.keys[b]) + " for " +
                        quoted(known[b]));
                keys.keys[b] = defaults.keys[b];
                lines[b] = 0;
                moved = true;
            }
        }
    }
    return keys;
}

// The [head_tracking] table: a value the plugin cannot use keeps its default
// (udp_port's is off), said with its line.
HeadTrackingKeys Reader::read_head_tracking(const toml::table& root)
{
    HeadTrackingKeys keys;
    const toml::table* table = section(root, "head_tracking", "no head tracking");
    if (table == nullptr)
        return keys;
    // Pairs a key with the place its number goes to, so one loop can check them all. Until a value
    // is accepted, the place still holds the default, which the message about a refused value
    // reads from there.
    struct NumberKey {
        std::string_view key;
        double* value;
    };
    // The port is an integer in the record but the loop writes doubles, so it is collected here
    // and converted after the loop.
    double port = keys.udp_port;
    const NumberKey numbers[] = {
        {"udp_port", &port},           {"scale_x", &keys.scale[0]},           {"scale_y", &keys.scale[1]},
        {"scale_z", &keys.scale[2]},   {"sign_x", &keys.sign[0]},             {"sign_y", &keys.sign[1]},
        {"sign_z", &keys.sign[2]},     {"max_offset_mm", &keys.max_offset_mm}, {"smoothing_ms", &keys.smoothing_ms},
        {"timeout_ms", &keys.timeout_ms},
    };
    // The one key of this table that is not a number is listed by hand; it is checked separately
    // at the end.
    std::vector<std::string_view> known{"listen"};
    for (const NumberKey& n : numbers)
        known.push_back(n.key);
    unknown_keys(*table, known, -1, " in [head_tracking]");
    for (const NumberKey& n : numbers) {
        const toml::node* value = table->get(n.key);
        if (value == nullptr)
            continue;
        std::optional<double> number;
        // Limited to the two numeric types, so a boolean or a string gets the message about its
        // type. The number is then judged by unusable_tracking_reason under its key.
        if (value->is_integer() || value->is_floating_point())
            number = value->value<double>();
        std::string reason =
            number ? unusable_tracking_reason(n.key, *number) : "is " + type_name(*value) + ", not a number";
        if (reason.empty()) {
            *n.value = *number;
            continue;
        }
        add(DiagnosticKind::replaced, line_of(*value), -1, n.key,
            quoted(n.key) + " = " + value_text(*value) + " " + reason + "; the plugin uses " +
                (n.key == "udp_port" ? std::string("0 (head tracking off)") : toml_number_text(*n.value)));
    }
    // Either the accepted number or the default put in before the loop, so this conversion needs
    // no case of its own.
    keys.udp_port = int32_t(port);
    if (const toml::node* value = table->get("listen")) {
        std::optional<std::string_view> text = value->value<std::string_view>();
        uint8_t address[4];
        // The parsed bytes serve as a test only; what is kept is the address as written in the
        // file.
        if (!text || !parse_ipv4(*text, address)) {
            add(DiagnosticKind::replaced, line_of(*value), -1, "listen",
                "\"listen\" = " + value_text(*value) +
                    (text ? " is no IPv4 address" : " is " + type_name(*value) + ", not an address") +
                    "; the plugin uses " + keys.listen);
        } else {
            keys.listen = std::string(*text);
            // An address beyond this machine is accepted as it stands; the note tells the user
            // what that choice opens up.
            if (!loopback_address(keys.listen))
                note(line_of(*value), -1, "listen",
                     "\"listen\" = " + value_text(*value) +
                         " is not this machine's own loopback address: other machines on the network can move the view");
        }
    }
    return keys;
}

// Where the table's values of ours stand, and where a missing one may go,
// in the table's own form: after the last line of its own values (sub-tables
// excluded) under a header or as dotted keys, after its last value inline.
TableSpot Reader::spot_of(const toml::table& table, std::string name, bool root)
{
    TableSpot spot;
    spot.name = std::move(name);
    spot.line = root ? 1 : line_of(table);
    // Where nothing else is found, a header table takes new lines right below its header, which is
    // why its own line is the starting value. The top level has no header and starts from 0,
    // meaning no value seen yet.
    uint32_t last_line = root ? 0 : table.source().begin.line;
    std::size_t last_end = no_offset;
    std::size_t first_key = no_offset;
    for (auto&& [key, node] : table) {
        const toml::array* array = node.as_array();
        // An array counts as written with headers only if none of its tables is inline; an inline
        // list of tables is an ordinary value with a begin and an end. The test for emptiness is
        // needed because all_of is true for an empty array.
        bool header_array = array != nullptr && !array->empty() &&
                            std::all_of(array->begin(), array->end(), [](const toml::node& e) {
                                return e.is_table() && !e.as_table()->is_inline();
                            });
        if (node.is_table() || header_array) {
            // Defined by headers or dotted keys elsewhere: no value to replace
            // and no line to add without redefining it.
            spot.values[std::string(key.str())] = {no_offset, no_offset, line_of(node)};
            // A table whose only header is a sub-table's starts where that one does.
            spot.implied = spot.implied || (!root && node.is_table() && !table.is_inline() &&
                                            node.source().begin == table.source().begin);
            continue;
        }
        const toml::source_region& r = node.source();
        // toml++ keeps a table sorted by key, not in file order, so the last value in the text is
        // found by taking the maximum, and the first key below by taking the minimum.
        last_line = std::max(last_line, r.end.line);
        std::size_t begin = positions_.offset(r.begin.line, r.begin.column);
        std::size_t end = positions_.offset(r.end.line, r.end.column);
        last_end = last_end == no_offset ? end : std::max(last_end, end);
        first_key = std::min(first_key, positions_.offset(key.source().begin.line, key.source().begin.column));
        spot.values[std::string(key.str())] = {begin, end, int32_t(r.begin.line)};
    }
    const std::string& text = out_.source.text;
    std::size_t begin = positions_.offset(table.source().begin.line, table.source().begin.column);
    // In an inline table a new entry goes right behind the last value, or before the closing brace
    // when there is none. The brace is searched backwards from the table's end, and inline_empty
    // records which of the two places was chosen.
    if (table.is_inline()) {
        std::size_t close = text.rfind('}', positions_.offset(table.source().end.line, table.source().end.column));
        spot.inline_empty = last_end == no_offset;
        spot.inline_end = spot.inline_empty ? close : last_end;
        return spot;
    }
    // Such a table has no header line of its own to add values under, so insert_at keeps its
    // initial value.
    if (spot.implied)
        return spot;
    // A table that does not begin with a bracket is written as dotted keys, and a new line must
    // repeat the prefix. If the table begins at offset 100 and its first key part at 104, the four
    // characters between them are copied, spacing included.
    if (!root && begin < text.size() && text[begin] != '[' && first_key != no_offset && first_key > begin)
        spot.key_prefix = text.substr(begin, first_key - begin);  // "rig." as the file writes it
    // With no top-level value yet, the new line goes to the very start, but behind a UTF-8 byte
    // order mark of three bytes, which has to stay first in the file.
    if (last_line == 0)
        spot.insert_at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    else
        spot.insert_at = positions_.line_after(last_line);
    return spot;
}

void Reader::read(const toml::table& root)
{
    Config& config = out_.config;
    // Also true for a file of comments alone. Returning here leaves the screen list empty, and
    // read_config_text fills it with the fallback screen.
    if (root.empty()) {
        add(DiagnosticKind::empty_file, 0, -1, "",
            "the file holds no key: the plugin shows \"Wraparc.toml is empty, continuing with default config.\" "
            "and uses " + fallback());
        return;
    }

    // Top level: the switches, the screen arrays, the sections, nothing else.
    std::vector<std::string_view> known;
    // All the names allowed at the top level have to be gathered first; a screen array or section
    // left out here would be reported as an unknown key although it is read below.
    add_names<Config>(known, switch_rules);
    known.insert(known.end(), std::begin(screen_array_keys), std::end(screen_array_keys));
    known.insert(known.end(), std::begin(section_keys), std::end(section_keys));
    unknown_keys(root, known, -1, "");
    read_keys<Config>(root, switch_rules, config, -1);
    read_rig(root, config.rig);
    config.calibration = read_calibration(root);
    config.head_tracking = read_head_tracking(root);
    config.log_level = read_log(root);
    out_.source.root = spot_of(root, "the top level", true);
    // A rig key that is no table has no values to point to, so only its line is recorded.
    if (const toml::node* rig = root.get("rig")) {
        if (rig->is_table())
            out_.source.rig = spot_of(*rig->as_table(), "the rig's table", false);
        else
            out_.source.rig_line = line_of(*rig);
    }
    // Tests for mere presence: a key of the wrong type also rules out adding screen tables, since
    // the name is already taken in the file.
    out_.source.can_add_screens = !root.contains("screen") && !root.contains("camera");

    // The screen array: "camera" wins when it qualifies.
    const toml::array* tables = qualifying_array(root, "camera");
    std::string_view array_key = "camera";
    // With a usable "camera", "screen" is not examined at all, so it gets this one note whatever
    // it holds.
    if (tables != nullptr) {
        if (const toml::node* ignored = root.get("screen"))
            note(line_of(*ignored), -1, "screen",
                 "\"screen\" is ignored because \"camera\" holds an array of tables, which the plugin reads instead");
    } else {
        tables = qualifying_array(root, "screen");
        array_key = "screen";
    }
    if (tables == nullptr) {
        // The general note follows the one about the array itself. A file with neither key gets
        // the fallback without a word.
        if (root.contains("camera") || root.contains("screen"))
            note(0, -1, "", "no usable screen array: the plugin uses " + fallback());
        return;
    }
    out_.source.array_key = std::string(array_key);

    // Each primary table goes to the front, the others to the back.
    std::vector<std::size_t> order;
    std::vector<std::size_t> primaries;
    for (std::size_t i = 0; i < tables->size(); ++i) {
        // Inserting at the front turns several primaries round. With four tables of which indices
        // 1 and 3 are primary, the order grows as 0, then 1 0, then 1 0 2, and ends as 3 1 0 2, so
        // the last primary is screen 0. The table pointer is not null, because qualifying_array
        // has checked each element.
        if ((*tables->get(i)->as_table())["primary"].value_or(false)) {
            order.insert(order.begin(), i);
            primaries.push_back(i);
        } else {
            order.push_back(i);
        }
    }
    auto table_line = [&](std::size_t i) { return line_of(*tables->get(i)); };
    // A file with a single table needs no such note, as there is no choice to explain.
    if (tables->size() > 1 && primaries.empty()) {
        note(table_line(0), 0, "primary",
             "no table sets \"primary = true\": the first table becomes screen 0, the centre screen");
    } else if (primaries.size() > 1) {
        std::string lines;
        for (std::size_t i : primaries)
            lines += (lines.empty() ? "" : ", ") + std::to_string(table_line(i));
        note(table_line(primaries.back()), 0, "primary",
             std::to_string(primaries.size()) + " tables set \"primary = true\" (lines " + lines +
                 "): the last of them becomes screen 0, the centre screen, the others follow in reverse order");
    }
    // The position in the new order is the screen number used from here on, in the diagnostics as
    // well; order[position] leads back to the table in the file.
    for (std::size_t position = 0; position < order.size(); ++position) {
        const toml::table& table = *tables->get(order[position])->as_table();
        if (position >= max_screens) {
            // Rendering keeps state for five screens only (the centre and two
            // each side); the rest would be drawn with another screen's projection.
            note(line_of(table), int32_t(position), "",
                 "more than five screens: the plugin drops this one and shows \"Wraparc.toml defines " +
                     std::to_string(order.size()) + " screens; only the first five are used.\"");
            continue;
        }
        // The screen and its spot are appended in the same pass, so config.screens and
        // source.screens share their index. Dropped tables enter neither, and their keys are not
        // looked at.
        config.screens.push_back(read_screen(table, int32_t(position)));
        TableSpot spot = spot_of(table, "screen table " + std::to_string(order[position] + 1) + " of \"" +
                                            std::string(array_key) + "\"", false);
        // Counted from 1 in file order, so it still names the table the user sees after the
        // primary has moved to the front.
        spot.table_number = int32_t(order[position] + 1);
        out_.source.screens.push_back(std::move(spot));
    }
    // One finding of its own kind for the whole file, besides the note for each dropped table.
    if (order.size() > max_screens)
        add(DiagnosticKind::too_many_screens, 0, -1, "",
            "Wraparc.toml defines " + std::to_string(order.size()) + " screens; only the first five are used.");
}

ScreenConfig default_screen(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Only the position and size are set; the remaining members keep the defaults of ScreenConfig.
    ScreenConfig screen;
    screen.x = x;
    screen.y = y;
    screen.w = w;
    screen.h = h;
    return screen;
}

// Every key a new table lists, and the others where they hold a value.
template <class Record>
void insert_keys(toml::table& table, std::span<const KeyRule<Record>> rules, const Record& record)
{
    for (const KeyRule<Record>& rule : rules) {
        // A rule without a getter has nothing to write. A key that is not listed is skipped while
        // it equals its fallback, as reading gives the same value without it. A measure has no
        // such fallback and is written whenever it is present.
        std::optional<double> value = rule.get != nullptr ? rule.get(record) : std::nullopt;
        if (!value || (!rule.listed && rule.read_as != ReadAs::measure && *value == rule.fallback))
            continue;
        // The TOML type follows the reading rule, so that the value reads back without a note. A
        // whole-number rule goes through int64_t and gives 1920 where a double would give 1920.0.
        if (rule.read_as == ReadAs::boolean)
            table.insert(rule.key, *value != 0);
        else if (rule.read_as == ReadAs::filter)
            table.insert(rule.key, scale_filter_name(ScaleFilter(int(*value))));
        else if (written_whole(rule.read_as))
            table.insert(rule.key, int64_t(*value));
        else
            table.insert(rule.key, *value);
    }
}

toml::table config_table(const Config& config)
{
    toml::table root;
    insert_keys<Config>(root, switch_rules, config);
    toml::array screens;
    for (std::size_t i = 0; i < config.screens.size(); ++i) {
        // The screens are already in drawing order, so marking the first one alone as primary
        // makes read restore the same order.
        toml::table screen{{"primary", i == 0}};
        insert_keys<ScreenConfig>(screen, screen_rules, config.screens[i]);
        insert_keys<MonitorKeys>(screen, monitor_rules, config.screens[i].monitor);
        screens.push_back(std::move(screen));
    }
    root.insert("screen", std::move(screens));
    toml::table rig;
    insert_keys<RigKeys>(rig, rig_rules, config.rig);
    // A configuration without rig values gets no empty [rig] header.
    if (!rig.empty())
        root.insert("rig", std::move(rig));
    return root;
}

void unusable_file(LoadedConfig& out, DiagnosticKind kind, int32_t line, int32_t column, std::string text)
{
    // Only records the finding, without a screen or a key. Whether the configuration is then
    // discarded is settled later by save_refusal, which looks at the diagnostics.
    out.diagnostics.push_back({kind, line, column, -1, "", std::move(text)});
}

// The file's bytes; a failure is told as toml++'s parse_file tells it.
bool read_file_text(const std::filesystem::path& path, std::string& text, LoadedConfig& out)
{
    // Opened at the end, so that tellg gives the size. Binary mode keeps carriage returns, which
    // matters because the text is later edited by byte offset and written back.
    std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
    if (!file.is_open()) {
        unusable_file(out, DiagnosticKind::unreadable, 0, 0, "File could not be opened for reading");
        return false;
    }
    std::streamoff size = file.tellg();
    if (size == -1) {
        unusable_file(out, DiagnosticKind::unreadable, 0, 0, "Could not determine file size");
        return false;
    }
    if (std::size_t(size) > max_config_bytes) {
        // Not read at all: a 50 MB file costs no memory.
        unusable_file(out, DiagnosticKind::parse_error, 0, 0, size_fault().description);
        return false;
    }
    file.seekg(0, std::ios::beg);
    text.assign(static_cast<std::size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(size));
    // Trims the buffer to what was really read, in case the file became shorter after its size was
    // taken; otherwise zero bytes would trail the text.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return true;
}

}  // namespace

LoadedConfig read_config_text(std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h)
{
    LoadedConfig out;
    // Stored before anything is parsed, because Reader takes its offsets from this copy and
    // spot_of cuts text out of it.
    out.source.text = std::string(text);
    out.file_exists = true;
    try {
        // Runs before the parser sees the text, so input beyond the limits does not reach its
        // recursion. A fault found here has a line but no column.
        if (std::optional<BoundsFault> fault = check_toml_bounds(text)) {
            unusable_file(out, DiagnosticKind::parse_error, fault->line, 0, fault->description);
        } else {
            // toml++ recurses per key part and nesting level, in its
            // destructor too: the table lives and dies on the large stack.
            run_on_large_stack([&] {
                try {
                    // The parser gets the guarded text, while offsets are looked up in the
                    // original, so guard_toml_text has to keep lines and columns where they were.
                    toml::table root = toml::parse(guard_toml_text(text));
                    Reader(out.source.text, w, h, out).read(root);
                } catch (const toml::parse_error& error) {
                    unusable_file(out, DiagnosticKind::parse_error, int32_t(error.source().begin.line),
                                  int32_t(error.source().begin.column), std::string(error.description()));
                }
            });
        }
    } catch (const std::exception& error) {
        unusable_file(out, DiagnosticKind::parse_error, 0, 0, error.what());
    } catch (...) {
        unusable_file(out, DiagnosticKind::parse_error, 0, 0, "unknown failure");
    }
    out.save_refusal = save_refusal(out.diagnostics);
    // A failure in the middle of reading may have left some screens or switches behind, so both
    // halves are reset. The text and the diagnostics stay, for the report.
    if (!out.save_refusal.empty()) {
        // Nothing read from a file that did not load counts.
        out.config = Config{};
        out.source = ConfigSource{};
        out.source.text = std::string(text);
    }
    // From here on a caller can rely on at least one screen, whatever became of the file.
    if (out.config.screens.empty())
        out.config.screens.push_back(default_screen(x, y, w, h));
    return out;
}

// Ends in one of three ways: the text was read and read_config_text decides, the file was absent
// or empty and defaults are written, or the file could not be read and defaults are used in
// memory. Each way returns at least one screen, made from x, y, w and h where the file gives none.
LoadedConfig load_config(const std::filesystem::path& path, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Runs inside the host's CreateDevice: nothing may escape from here.
    LoadedConfig out;
    try {
        std::error_code error;
        std::filesystem::file_status status = std::filesystem::status(path, error);
        // Looking up a missing path can set the error code as well, so the type is examined first;
        // a missing file must lead to a new one and not to a complaint.
        bool missing = status.type() == std::filesystem::file_type::not_found;
        if (error && !missing) {
            unusable_file(out, DiagnosticKind::unreadable, 0, 0, error.message());
        } else if (missing || (std::filesystem::is_regular_file(status) &&
                               std::filesystem::file_size(path, error) == 0 && !error)) {
            // Absent, or the 0 bytes an interrupted write of an older version
            // left: a file of the defaults, as at a first start.
            Config config;
            config.screens.push_back(default_screen(x, y, w, h));
            std::string text = config_text(config, native_line_end);
            // The text just written is parsed like any other, so the first start fills the source
            // spots needed for a later save in place.
            if (write_file_atomically(path, text))
                return read_config_text(text, x, y, w, h);
            out.config = config;
            // Tells save_config_in_place that there is no text to edit and that a whole file has
            // to be written. save_refusal is left empty on this path, so such a save is not turned
            // away at its first test.
            out.file_exists = false;
            unusable_file(out, DiagnosticKind::write_failed, 0, 0, "Could not write Wraparc.toml");
            return out;
        } else {
            std::string text;
            // When this fails it has already recorded why, and control falls through to the
            // defaults at the end.
            if (read_file_text(path, text, out))
                return read_config_text(text, x, y, w, h);
        }
    } catch (const std::exception& error) {
        unusable_file(out, DiagnosticKind::unreadable, 0, 0, error.what());
    } catch (...) {
        unusable_file(out, DiagnosticKind::unreadable, 0, 0, "unknown failure");
    }
    // Reached by each failure that did not return above. With the configuration reset, a partly
    // filled one cannot get out.
    out.save_refusal = save_refusal(out.diagnostics);
    out.config = Config{};
    out.config.screens.push_back(default_screen(x, y, w, h));
    return out;
}

std::string config_text(const Config& config, std::string_view line_end)
{
    std::ostringstream formatted;
    formatted << toml::toml_formatter{config_table(config)};
    std::string text;
    // The formatter ends its lines with a bare line feed; each is replaced by the wanted ending,
    // for instance a carriage return and line feed, and other characters are copied unchanged.
    for (char c : formatted.str()) {
        if (c == '\n')
            text += line_end;
        else
            text += c;
    }
    return text;
}

// Writes the whole file anew from the configuration, so comments and layout of an existing file
// are lost; save_config_in_place is the one that keeps them. An exception is turned into false.
bool save_config(const Config& config, const std::filesystem::path& path)
{
    try {
        return write_file_atomically(path, config_text(config, native_line_end));
    } catch (...) {
        return false;
    }
}

bool save_config_in_place(LoadedConfig& loaded, const Config& now, const std::filesystem::path& path)
{
    if (!loaded.save_refusal.empty())
        return false;
    try {
        std::string text;
        if (loaded.file_exists) {
            // Works on the difference between the loaded configuration and the new one, applied to
            // the loaded text at the recorded spots. No result means the change cannot be
            // expressed there, and the file stays untouched.
            std::optional<std::string> edited = edited_config_text(loaded.source, loaded.config, now);
            if (!edited)
                return false;
            text = std::move(*edited);
        } else {
            std::error_code error;
            // symlink_status does not follow links, so even a link whose target is missing counts
            // as something that is there.
            if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
                return false;  // a file appeared that was never loaded: not ours to replace
            text = config_text(now, native_line_end);
        }
        // Text that came out unchanged is not written again, but counts as saved. Up to this point
        // loaded has not been assigned to, so a failed write leaves it as it was for another
        // attempt.
        if (!(loaded.file_exists && text == loaded.source.text) && !write_file_atomically(path, text))
            return false;
        const ScreenConfig& first = now.screens.empty() ? ScreenConfig{} : now.screens[0];
        // The edit has moved the byte offsets, so the new text is read again to give the next save
        // valid spots. Only its source is used; the configuration comes from now. The first
        // screen's numbers matter only if the text holds no screens.
        LoadedConfig written = read_config_text(text, first.x, first.y, first.w, first.h);
        loaded.source = std::move(written.source);
        loaded.config = now;
        loaded.file_exists = true;
        return true;
    } catch (...) {
        return false;
    }
}
