/*
 * Installs a private copy of the plugin in a temp folder and loads it, and supplies the fake game
 * object for it to call. A call through the fake's method table lands in a recorder below, which
 * appends the operation's name and arguments to that object's call list.
 */
#include "support/plugin_under_test.h"

#include <stdexcept>

#include "build_paths.h"

std::string make_temp_dir(const std::string& name)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA's result ends in a backslash, so none is added. Name "menu", process 1234 and
    // tick 56789 give wraparc-menu-1234-56789.
    std::string dir = std::string(temp) + "wraparc-" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(GetTickCount());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

HMODULE load_plugin_copy(const std::string& dir)
{
    std::string plugins = dir + "\\Plugins";
    CreateDirectoryA(plugins.c_str(), nullptr);
    std::string target = plugins + "\\Wraparc.dll";
    if (!CopyFileA(WRAPARC_BUILD_DIR "\\Wraparc.dll", target.c_str(), FALSE))
        throw std::runtime_error("cannot copy Wraparc.dll to " + target);
    HMODULE module = LoadLibraryA(target.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load " + target);
    return module;
}

namespace {

// The object pointer is the FakeGame itself, because the table pointer is its first member.
FakeGame* self(void* p) { return static_cast<FakeGame*>(p); }

void __thiscall unexpected(void* p)
{
    self(p)->calls.push_back({"unexpected", {}, ""});
}
void __thiscall draw_text(void* p, float x, float y, const char* text)
{
    self(p)->calls.push_back({"draw_text", {x, y}, text});
}
void __thiscall draw_box(void* p, float x, float y, float w, float h)
{
    self(p)->calls.push_back({"draw_box", {x, y, w, h}, ""});
}
void __thiscall draw_selection_bar(void* p, float x, float y, float w, float h)
{
    self(p)->calls.push_back({"draw_selection_bar", {x, y, w, h}, ""});
}
// The argument list holds floats, so integers are converted; they stay exact up to 16777216.
void __thiscall set_font(void* p, int32_t font)
{
    self(p)->calls.push_back({"set_font", {float(font)}, ""});
}
void __thiscall set_menu_color(void* p, int32_t color)
{
    self(p)->calls.push_back({"set_menu_color", {float(color)}, ""});
}
void __thiscall set_color(void* p, float r, float g, float b, float a)
{
    self(p)->calls.push_back({"set_color", {r, g, b, a}, ""});
}

// Position is the contract: draw_text must stay in slot 2, draw_box in 5, draw_selection_bar in 6,
// and set_font, set_menu_color and set_color in 10 to 12. Calls to the slots between are logged as
// "unexpected".
void* game_vtable[] = {
    reinterpret_cast<void*>(unexpected),         reinterpret_cast<void*>(unexpected),
    reinterpret_cast<void*>(draw_text),          reinterpret_cast<void*>(unexpected),
    reinterpret_cast<void*>(unexpected),         reinterpret_cast<void*>(draw_box),
    reinterpret_cast<void*>(draw_selection_bar), reinterpret_cast<void*>(unexpected),
    reinterpret_cast<void*>(unexpected),         reinterpret_cast<void*>(unexpected),
    reinterpret_cast<void*>(set_font),           reinterpret_cast<void*>(set_menu_color),
    reinterpret_cast<void*>(set_color),
};

}  // namespace

FakeGame::FakeGame() : vtable(game_vtable) {}
