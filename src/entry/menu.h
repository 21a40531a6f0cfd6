// The menu framework: entry records, menus and their navigation, the
// scrolling licence page and the switch that picks the page the host shows.
// Plain C++ (no <windows.h>): it draws only through IGame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Color {
    float r, g, b, a;  // each 0..1

    friend bool operator==(const Color&, const Color&) = default;
};

// One line of a menu. Every function runs each frame it is needed, so texts
// and colours show live state.
struct MenuEntry {
    std::function<std::string()> text{};                // always set
    std::vector<std::string> description{};             // help lines while selected
    std::optional<int32_t> font{};                      // host font number, set before the line
    std::optional<int32_t> menu_color{};                // host colour number; wins over color
    std::optional<std::function<Color()>> color{};      // explicit text colour
    std::optional<std::pair<float, float>> position{};  // (x, y); later lines continue below
    std::optional<std::function<void()>> left{};
    std::optional<std::function<void()>> right{};
    std::optional<std::function<void()>> select{};
    std::optional<std::function<bool()>> visible{};     // false hides the line; absent means shown
};

// No virtual destructor: the menus are static objects, never deleted through
// a base pointer.
class Menu {
public:
    Menu(std::string title, std::vector<MenuEntry> entries);

    virtual const char* title() const;
    virtual void select();
    virtual void up();
    virtual void down();
    virtual void left();
    virtual void right();
    virtual const std::vector<MenuEntry>& entries() const;  // what to draw
    virtual int32_t selected_row() const;                    // row to highlight; negative for none
    virtual float line_height() const;

    std::string menu_title;
    std::vector<MenuEntry> menu_entries;
    int32_t selected_index = 0;
};

// A text page: shows a window of its line entries under a fixed header and
// scrolls with up and down; select and left go back to the main menu.
class LicenseMenu : public Menu {
public:
    explicit LicenseMenu(std::string title);

    void select() override;
    void up() override;
    void down() override;
    void left() override;
    const std::vector<MenuEntry>& entries() const override;  // valid until the next call
    int32_t selected_row() const override;
    float line_height() const override;

    // Fixed to the licence table's 72 lines.
    static constexpr int32_t window_lines = 24;
    static constexpr int32_t text_lines = 72;
    static constexpr int32_t last_first_line = text_lines - window_lines;

    int32_t first_line = 0;
};

// A text producer returning a fresh copy of text on every call. It keeps a
// reference, so text must have static storage (a literal, a static table's
// element).
template <typename T>
std::function<std::string()> id(const T& text)
{
    return [&text] { return std::string(text); };
}

// The page the host draws and sends keys to; starts at main_menu.
extern Menu* current_menu;

// 0: main_menu, 1: license_menu; other indices modulo 2.
void set_current_menu(int32_t index);
