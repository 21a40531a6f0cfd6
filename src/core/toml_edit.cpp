/*
 * Carries the differences between two Config records into the text of a TOML file and leaves every
 * other byte as it was. edited_config_text compares the records rule by rule and has an Editor
 * collect one edit per changed key, placed by the offsets that ConfigSource holds for that same
 * text. Nothing is applied until all keys have found a place, so a refusal gives no text at all
 * rather than a half-edited one. Values pass through the number helpers, which keep a float
 * readable as a float and exact when read back.
 */
#include "core/toml_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>

#include "core/config_keys.h"
#include "core/config_values.h"

// starts_[n - 1] is the byte offset of line n: "a\nbc" gives 0 and 2. A carriage return stays part
// of the line it ends.
TextPositions::TextPositions(std::string_view text) : text_(text)
{
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            starts_.push_back(i + 1);
    }
}

// Lines and columns count from 1, and a column is a code point, not a byte: in "é=1" column 2 is
// byte offset 2. A line that doesn't exist gives the end of the text. A column is held back only
// by the end of the text, not of its line, so it must belong to that line.
std::size_t TextPositions::offset(uint32_t line, uint32_t column) const
{
    if (line == 0 || line > starts_.size())
        return text_.size();
    std::size_t i = starts_[line - 1];
    for (uint32_t c = 1; c < column && i < text_.size(); ++c) {
        ++i;
        while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80)
            ++i;  // a UTF-8 continuation byte: the same code point
    }
    return i;
}

// The index counts from 0 and the line from 1, so starts_[line] is already the start of the next
// line. The last line has none and gives the end of the text.
std::size_t TextPositions::line_after(uint32_t line) const
{
    return line < starts_.size() ? starts_[line] : text_.size();
}

// The fewest significant digits that read back as the same double, written
// plain or with an exponent, whichever is shorter (plain on a tie), as
// to_chars writes them.
std::string printf_shortest_number_text(double value)
{
    char text[64];
    int digits = 1;
    // 17 significant digits identify any double, so that count needs no test. 0.25 fails with one
    // digit and passes with two, as 2.5e-01.
    for (; digits < 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    // Needed when the loop runs out without a break: text then still holds the 16-digit attempt.
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    std::string_view all(text);
    std::size_t e = all.find('e');
    bool negative = all[0] == '-';
    std::string significant;
    for (char c : all.substr(0, e)) {
        if (c >= '0' && c <= '9')
            significant += c;
    }
    // The value must be finite, as "inf" and "nan" have no exponent to find; shortest_number_text
    // answers those two before it gets here.
    int exponent = std::atoi(text + e + 1);
    int count = int(significant.size());
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "..." + std::string.
    std::string scientific(negative ? "-" : "");
    scientific += significant[0];
    if (count > 1) {
        scientific += '.';
        scientific += significant.substr(1);
    }
    // At least two exponent digits, as to_chars writes them; the padding also counts in the
    // comparison of lengths below.
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    scientific += power;
    std::string plain(negative ? "-" : "");
    // For 0.00025 the digits are 25 and the exponent -4, so three zeros follow the point. Both
    // forms are then 7 characters long (2.5e-04), and the plain one wins the tie.
    if (exponent < 0) {
        plain += "0.";
        plain.append(std::size_t(-exponent - 1), '0');
        plain += significant;
    } else if (exponent + 1 >= count) {
        // A whole number: to_chars writes all its digits, exact, not zeros.
        std::snprintf(text, sizeof text, "%.0f", std::fabs(value));
        plain += text;
    } else {
        // The point goes after exponent + 1 digits: 12.5 has the digits 125 and exponent 1.
        plain += significant.substr(0, std::size_t(exponent + 1));
        plain += '.';
        plain += significant.substr(std::size_t(exponent + 1));
    }
    // 100000 comes out as 1e+05, five characters against six.
    return plain.size() <= scientific.size() ? plain : scientific;
}


std::string shortest_number_text(double value)
{
    // Spelled out here because the library may add a sign or a suffix to nan, which would not be
    // the plain word.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
#if defined(__cpp_lib_to_chars)
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
#else
    return printf_shortest_number_text(value);
#endif
}

std::string toml_number_text(double value)
{
    std::string out = shortest_number_text(value);
    // TOML reads a number with neither point nor exponent as an integer, so 3 becomes 3.0, while
    // 1e+05 is a float already.
    if (out.find_first_of(".eEn") == std::string::npos)  // 'n': nan and inf stay as they are
        out += ".0";
    return out;
}

namespace {

// nan is unequal to itself; without the second test a nan left alone would count as changed on
// every save.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The value as a file writes it.
template <class Record>
std::string rule_text(const KeyRule<Record>& rule, double value)
{
    if (rule.read_as == ReadAs::boolean)
        return value != 0 ? "true" : "false";
    if (rule.read_as == ReadAs::filter)
        return std::string("\"") + scale_filter_name(ScaleFilter(int(value))) + "\"";
    return written_whole(rule.read_as) ? std::to_string(int64_t(value)) : toml_number_text(value);
}

// Saving never removes a key the file sets: a measure gone from the record
// is no change.
template <class Record>
bool rule_changed(const KeyRule<Record>& rule, const Record& before, const Record& now)
{
    std::optional<double> a = rule.get(before), b = rule.get(now);
    // True only when the new record holds a value, which is what lets callers dereference rule.get
    // for a measure. A measure going from absent to 0 is a change; for the other kinds below,
    // absent and 0 are the same.
    if (rule.read_as == ReadAs::measure)
        return b && !(a && same(*a, *b));
    return !same(a.value_or(0), b.value_or(0));
}

// One pending change, its offset counted in the unedited text. Length 0 inserts, and an offset of
// no_offset stands for the end of the text until apply fills it in.
struct Edit {
    std::size_t at;
    std::size_t length;  // bytes replaced
    std::string text;
};

class Editor {
public:
    // A single CRLF anywhere makes all added lines end in CRLF.
    explicit Editor(const std::string& text) : eol_(text.find("\r\n") != std::string::npos ? "\r\n" : "\n") {}

    // Sets key to value_text in table, in the table's form; false, with
    // why(), when it has no place to go.
    bool set(const TableSpot& table, const std::string& key, const std::string& value_text, std::size_t text_size,
             bool ends_with_newline)
    {
        auto found = table.values.find(key);
        if (found != table.values.end()) {
            if (found->second.begin == no_offset) {
                why_ = "\"" + key + "\" in " + table.name + " (line " + std::to_string(found->second.line) +
                       ") holds a table or tables, not a value: the value cannot be written without rewriting them";
                return false;
            }
            // Only the value's own bytes are replaced, so the key, its spacing and a comment after
            // it survive.
            edits_.push_back({found->second.begin, found->second.end - found->second.begin, value_text});
            return true;
        }
        if (table.inline_end != no_offset) {
            // Inserts at one place keep their order: the first into an empty table needs no comma.
            bool first = table.inline_empty && inline_used_.insert(table.inline_end).second;
            // Adding b and c to { a = 1 } inserts ", b = 2" and ", c = 3"; in an empty table the
            // first goes in as "b = 2".
            edits_.push_back({table.inline_end, 0, (first ? "" : ", ") + key + " = " + value_text});
            return true;
        }
        if (table.insert_at == no_offset) {
            why_ = table.name + " (line " + std::to_string(table.line) + ") has no place for a new key \"" + key +
                   "\" without rewriting it";
            return false;
        }
        std::string line = table.key_prefix + key + " = " + value_text + eol_;
        // Without this the new key would run on from the file's unfinished last line. An empty
        // text has no such line.
        if (table.insert_at == text_size && !ends_with_newline && text_size > 0)
            line = eol_ + line;
        edits_.push_back({table.insert_at, 0, line});
        return true;
    }

    void refuse(std::string why) { why_ = std::move(why); }
    const std::string& why() const { return why_; }

    void append(std::string text) { edits_.push_back({no_offset, 0, std::move(text)}); }

    const std::string& eol() const { return eol_; }

    std::string apply(const std::string& text)
    {
        std::string out = text;
        for (Edit& e : edits_) {
            if (e.at == no_offset)
                e.at = text.size();
        }
        // From the back, so earlier offsets stay valid; inserts at one place in
        // the order they were made.
        std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
        for (std::size_t i = 0; i < edits_.size();) {
            std::size_t j = i;
            std::string joined;
            // Inserts at one offset are joined first and put in at once; inserted one by one, each
            // would land before the one made earlier.
            while (j < edits_.size() && edits_[j].at == edits_[i].at && edits_[j].length == 0)
                joined += edits_[j++].text;
            if (j > i) {
                out.insert(edits_[i].at, joined);
                i = j;
                continue;
            }
            out.replace(edits_[i].at, edits_[i].length, edits_[i].text);
            ++i;
        }
        return out;
    }

private:
    std::string eol_;
    std::vector<Edit> edits_;
    std::set<std::size_t> inline_used_;
    std::string why_;
};

// A new screen table lists its keys as a written file does, sorted.
std::string new_screen_table(const ScreenConfig& screen, bool primary, const std::string& eol)
{
    // The map does the sorting, so "primary" takes its place among the rules' keys.
    std::map<std::string_view, std::string> lines{{"primary", primary ? "true" : "false"}};
    for (const KeyRule<ScreenConfig>& rule : screen_rules) {
        // A listed rule must give a value for any screen, since the result is dereferenced
        // unchecked.
        if (rule.get != nullptr && rule.listed)
            lines[rule.key] = rule_text(rule, *rule.get(screen));
    }
    // The leading line end closes a last line that lacks one, or else leaves a blank line before
    // the header.
    std::string text = eol + "[[screen]]" + eol;
    for (const auto& [key, value] : lines)
        text += std::string(key) + " = " + value + eol;
    return text;
}

}  // namespace

// source and as_loaded must come from the same reading of the file, since offsets and screens are
// matched by position. With no changes the text comes back byte for byte. Returns nullopt when a
// changed key has no place, and only then writes why, which may be null.
std::optional<std::string> edited_config_text(const ConfigSource& source, const Config& as_loaded, const Config& now,
                                              std::string* why)
{
    const std::string& text = source.text;
    bool ends_with_newline = !text.empty() && text.back() == '\n';
    Editor editor(text);
    auto refused = [&]() -> std::optional<std::string> {
        if (why != nullptr)
            *why = editor.why();
        return std::nullopt;
    };
    // Every changed key of rules into table; false when one has no place.
    auto set_changed = [&](const TableSpot& table, auto rules, const auto& before, const auto& record) {
        for (const auto& rule : rules) {
            // Rules without a getter have nothing to compare and are passed over.
            if (rule.get != nullptr && rule_changed(rule, before, record) &&
                !editor.set(table, std::string(rule.key), rule_text(rule, *rule.get(record)), text.size(),
                            ends_with_newline))
                return false;
        }
        return true;
    };
    if (!set_changed(source.root, std::span(switch_rules), as_loaded, now))
        return refused();
    for (std::size_t i = 0; i < now.screens.size(); ++i) {
        const ScreenConfig& screen = now.screens[i];
        // Both are needed: the source's table says where to write, the loaded record what to
        // compare with.
        if (i < source.screens.size() && i < as_loaded.screens.size()) {
            const ScreenConfig& before = as_loaded.screens[i];
            if (!set_changed(source.screens[i], std::span(screen_rules), before, screen) ||
                !set_changed(source.screens[i], std::span(monitor_rules), before.monitor, screen.monitor))
                return refused();
            continue;
        }
        // A screen no table gave (the default one of a file without screens):
        // a table of its own, once it changed.
        const ScreenConfig& before = i < as_loaded.screens.size() ? as_loaded.screens[i] : ScreenConfig{};
        // A screen that as_loaded lacks is written even if it equals the defaults.
        bool changed = i >= as_loaded.screens.size();
        for (const KeyRule<ScreenConfig>& rule : screen_rules)
            changed = changed || (rule.get != nullptr && rule.listed && rule_changed(rule, before, screen));
        if (!changed)
            continue;
        if (!source.can_add_screens) {
            editor.refuse("screen " + std::to_string(i) + " comes from no table of the file, and the file's \"screen\" "
                          "or \"camera\" is no array of tables a [[screen]] table could join");
            return refused();
        }
        editor.append(new_screen_table(screen, i == 0, editor.eol()));
    }
    // New rig keys are gathered under one header, because TOML forbids defining the same table
    // twice.
    std::string new_rig;
    for (const KeyRule<RigKeys>& rule : rig_rules) {
        if (!rule_changed(rule, as_loaded.rig, now.rig))
            continue;
        std::string value = rule_text(rule, *rule.get(now.rig));
        if (source.rig && !source.rig->implied) {
            if (!editor.set(*source.rig, std::string(rule.key), value, text.size(), ends_with_newline))
                return refused();
        } else if (source.rig_line != 0) {
            editor.refuse("\"rig\" (line " + std::to_string(source.rig_line) +
                          ") is no table: the rig's values cannot be written without rewriting it");
            return refused();
        } else {
            // TOML allows the table's header after its sub-tables' ones.
            new_rig += std::string(rule.key) + " = " + value + editor.eol();
        }
    }
    if (!new_rig.empty())
        editor.append(editor.eol() + "[rig]" + editor.eol() + new_rig);
    return editor.apply(text);
}
