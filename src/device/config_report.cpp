/*
 * Sorts configuration diagnostics into message boxes and log lines; tell_loaded_file adds the
 * rectangle findings for the given size, then hands the whole list to tell_user.
 */
#include "device/config_report.h"

#include <string>

#include "core/config_values.h"
#include "core/layout.h"
#include "frame/session.h"
#include "log/log.h"
#include "log/player_messages.h"

void show_user_message(const UserMessage& message)
{
    // No owner: loading runs inside the host's CreateDevice, before its window
    // is ours to parent anything to.
    tell_player(message.caption.c_str(), message.text);
}

void tell_user(const std::vector<Diagnostic>& diagnostics)
{
    for (const Diagnostic& d : diagnostics) {
        // A diagnostic that yields a box is not logged here; otherwise insert's second is false
        // for a text already in the set, so repeats stay silent.
        if (std::optional<UserMessage> message = user_message(d))
            show_user_message(*message);
        else if (d.kind == DiagnosticKind::replaced && session().told_replacements.insert(log_text(d)).second)
            log_line(LogLevel::warning, log_text(d));
    }
}

void tell_loaded_file(const LoadedConfig& file, int32_t width, int32_t height)
{
    std::vector<Diagnostic> diagnostics = file.diagnostics;
    // A copy, since trimming and completing the screens must not alter the loaded file.
    std::vector<ScreenConfig> screens = file.config.screens;
    if (screens.size() > max_screens)
        screens.resize(max_screens);
    complete_screen_sizes(screens, width, height);
    replace_unusable_rectangles(screens, width, height, &file.source, &diagnostics);
    // Cleared before telling: afterwards, it would forget what this load just logged.
    session().told_replacements.clear();
    tell_user(diagnostics);
}
