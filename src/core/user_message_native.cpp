/*
 * Prints caption and text to stderr, without waiting for the user.
 */
#include "core/user_message.h"

#include <cstdio>

void show_user_message(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
