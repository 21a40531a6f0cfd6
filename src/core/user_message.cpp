#include "core/user_message.h"

#include <windows.h>

void show_user_message(const std::string& text, const std::string& caption)
{
    // No owner: loading runs inside the host's CreateDevice, before its window
    // is ours to parent anything to.
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}
