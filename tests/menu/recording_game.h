// An IGame built from the plugin's own declaration, for tests that call the
// menu code directly; records the same GameCall rows as FakeGame.
#pragma once

#include <vector>

#include "entry/host_interface.h"
#include "support/plugin_under_test.h"

// Keeps each call as a row of method name, arguments and text, in call order, so a test can
// compare a whole frame. Arguments are stored as floats, integers included, to fit one list.
class RecordingGame final : public IGame {
public:
    std::vector<GameCall> calls;

    void draw_text(float x, float y, const char* text) override { calls.push_back({"draw_text", {x, y}, text}); }
    void draw_box(float x, float y, float w, float h) override { calls.push_back({"draw_box", {x, y, w, h}, ""}); }
    void draw_selection_bar(float x, float y, float w, float h) override
    {
        calls.push_back({"draw_selection_bar", {x, y, w, h}, ""});
    }
    void set_font(int32_t font) override { calls.push_back({"set_font", {float(font)}, ""}); }
    void set_menu_color(int32_t color) override { calls.push_back({"set_menu_color", {float(color)}, ""}); }
    void set_color(float r, float g, float b, float a) override { calls.push_back({"set_color", {r, g, b, a}, ""}); }

    void reserved_0() override { unexpected(); }
    void reserved_1() override { unexpected(); }
    void reserved_3() override { unexpected(); }
    void reserved_4() override { unexpected(); }
    void reserved_7() override { unexpected(); }
    void reserved_8() override { unexpected(); }
    void reserved_9() override { unexpected(); }

private:
    // Recorded and not failed on the spot, so the stray call shows up at its place in the
    // sequence.
    void unexpected() { calls.push_back({"unexpected", {}, ""}); }
};

inline bool operator==(const GameCall& a, const GameCall& b)
{
    // Floats are compared exactly, and a different number of arguments makes the rows unequal.
    return a.op == b.op && a.args == b.args && a.text == b.text;
}

// Lets GoogleTest print the rows as readable text when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const GameCall& call)
{
    out << call.op << "(";
    for (float arg : call.args)
        out << arg << " ";
    return out << "\"" << call.text << "\")";
}
