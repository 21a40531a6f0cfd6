// The plugin's configuration code tells the user about problems through
// show_user_message (a message box in the game). The checker supplies that
// function's body itself and collects the messages, so it can report what
// the game would show.
#pragma once

#include <string>
#include <vector>

struct PluginMessage {
    std::string caption;
    std::string text;
};

// Messages shown since the last call, oldest first; the list is emptied.
std::vector<PluginMessage> take_plugin_messages();
