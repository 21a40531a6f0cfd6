#include "keyboard.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host_runtime.h"

namespace {

std::vector<unsigned char> held;      // pressed by the scenario and not yet released
std::vector<unsigned char> tapped;    // to go up at the next frame's start
std::vector<unsigned char> downs;     // WM_KEYDOWN seen by the game's window this frame
HWND other_window = nullptr;
bool other_in_front = false;  // the scenario gave the foreground to the other window

void send(unsigned char key, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

void press(unsigned char key)
{
    if (std::find(held.begin(), held.end(), key) == held.end())
        held.push_back(key);
    send(key, true);
}

void release(unsigned char key)
{
    held.erase(std::remove(held.begin(), held.end(), key), held.end());
    send(key, false);
}

std::string json_codes(const std::vector<unsigned char>& codes)
{
    std::string out = "[";
    for (size_t i = 0; i < codes.size(); ++i)
        out += (i ? "," : "") + std::to_string(int(codes[i]));
    return out + "]";
}

void bring_forward(const std::string& which)
{
    if (which == "other" && other_window == nullptr) {
        other_window = CreateWindowExA(0, "STATIC", "another program", WS_POPUP | WS_VISIBLE, 0, 700, 64, 32,
                                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    other_in_front = which == "other";
    HWND window = other_in_front ? other_window : host.window;
    if (window != nullptr) {
        SetForegroundWindow(window);
        SetFocus(window);
    }
}

}  // namespace

void apply_keyboard(const FrameChanges& c)
{
    if (!c.foreground.empty())
        bring_forward(c.foreground);
    // A player presses keys into the game's window: one that another program
    // (a test beside this one) put in front loses the foreground first.
    bool pressing = !c.press.empty() || !c.tap.empty();
    if (pressing && !other_in_front && GetForegroundWindow() != host.window)
        bring_forward("game");
    // Modifiers last down, first up, as fingers do.
    for (auto it = tapped.rbegin(); it != tapped.rend(); ++it)
        release(*it);
    tapped.clear();
    for (auto it = c.release.rbegin(); it != c.release.rend(); ++it)
        release(*it);
    for (unsigned char key : c.press)
        press(key);
    for (unsigned char key : c.tap) {
        press(key);
        tapped.push_back(key);
    }
}

void release_all_keys()
{
    while (!held.empty())
        release(held.back());
    tapped.clear();
}

void note_key_message(UINT message, WPARAM key, LPARAM flags)
{
    bool repeat = (flags & (1 << 30)) != 0;
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && !repeat)
        downs.push_back(static_cast<unsigned char>(key));
}

void keyboard_begin_frame()
{
    downs.clear();
}

std::string keys_held_json()
{
    std::vector<unsigned char> seen;
    for (unsigned char key : held) {
        if (GetAsyncKeyState(key) & 0x8000)
            seen.push_back(key);
    }
    return json_codes(seen);
}

std::string keys_pressed_json()
{
    return json_codes(held);
}

std::string key_downs_json()
{
    return json_codes(downs);
}
