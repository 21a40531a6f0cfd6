/*
 * Turns a diagnostic into what the player sees: a message box for problems with the whole file or
 * its screens, a log line, or the reason saving is refused.
 */
#include "core/diagnostics.h"

std::optional<UserMessage> user_message(const Diagnostic& d)
{
    switch (d.kind) {
    case DiagnosticKind::parse_error:
    case DiagnosticKind::unreadable:
        return UserMessage{"Parse error", "Failed to parse Wraparc.toml: " + d.text + ". Please check the syntax."};
    case DiagnosticKind::empty_file:
        return UserMessage{"Parse error", "Wraparc.toml is empty, continuing with default config."};
    case DiagnosticKind::too_many_screens:
    case DiagnosticKind::write_failed:
        return UserMessage{"Error", d.text};
    // A replaced value or a note gets no box.
    case DiagnosticKind::replaced:
    case DiagnosticKind::note:
        break;
    }
    return std::nullopt;
}

std::string log_text(const Diagnostic& d)
{
    std::string text = "Wraparc.toml";
    if (d.line > 0)
        text += " line " + std::to_string(d.line);
    text += ": ";
    if (d.screen >= 0)
        text += "screen " + std::to_string(d.screen) + ": ";
    return text + d.text;
}

std::string save_refusal(const std::vector<Diagnostic>& diagnostics)
{
    // The first blocking diagnostic in list order decides the text. Kinds that fall to the
    // default, such as a replaced value or too many screens, do not prevent saving.
    for (const Diagnostic& d : diagnostics) {
        switch (d.kind) {
        case DiagnosticKind::parse_error:
            // With a known line the text points there; otherwise the parser's description is all
            // there is to show.
            if (d.line > 0)
                return "Wraparc.toml has an error on line " + std::to_string(d.line) + ": fix it, and it loads again";
            return "Wraparc.toml cannot be used (" + d.text + "): fix it, and it loads again";
        case DiagnosticKind::empty_file:
            return "Wraparc.toml holds no settings: fix it, and it loads again";
        case DiagnosticKind::unreadable:
            return "Wraparc.toml cannot be read: fix it, and it loads again";
        default:
            break;
        }
    }
    return "";
}
