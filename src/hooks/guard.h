// The one guard at every entry from the game (detour, export, IPlugin
// method): nothing thrown reaches the game. A failure is logged once, as
// "<where> failed: <what>", and the entry answers with its fallback: the
// unhooked call or a neutral value.
#pragma once

#include <exception>

void report_guarded_failure(const char* where, const char* what) noexcept;

template <typename Body, typename Fallback>
auto guarded(const char* where, Body&& body, Fallback&& fallback) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception& error) {
        report_guarded_failure(where, error.what());
    } catch (...) {
        report_guarded_failure(where, "unknown exception");
    }
    try {
        return fallback();
    } catch (...) {
        report_guarded_failure(where, "its fallback failed too");
        return decltype(body())();
    }
}
