#include "plugin_messages.h"

#include <utility>

#include "core/user_message.h"

namespace {

std::vector<PluginMessage>& messages()
{
    static std::vector<PluginMessage> list;
    return list;
}

}  // namespace

// Replaces the plugin's message-box body (and the native stderr one): the
// linker takes this definition before it looks into the plugin's library.
void show_user_message(const std::string& text, const std::string& caption)
{
    messages().push_back({caption, text});
}

std::vector<PluginMessage> take_plugin_messages()
{
    return std::exchange(messages(), {});
}
