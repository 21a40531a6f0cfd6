/*
 * Loads FrameCounter.dll on demand, drives its three exports and writes the results as observation
 * lines. hook_frame_counter goes through load, throwaway device and patch, each step needing the
 * one before, while run_throwaway stops after the device. frame_counter_calls_this_frame turns the
 * module's running total into a figure per query.
 */
#include "frame_counter_link.h"

#include <windows.h>

#include "display.h"
#include "frame_counter.h"
#include "host_runtime.h"
#include "observations.h"

namespace {

ThrowawayFn throwaway = nullptr;
HookPresentFn hook_present = nullptr;
PresentCallsFn present_calls = nullptr;
int calls_reported = 0;

bool load_module()
{
    if (throwaway != nullptr)
        return true;
    HMODULE module = LoadLibraryA("FrameCounter.dll");
    if (module == nullptr)
        return false;
    throwaway = reinterpret_cast<ThrowawayFn>(GetProcAddress(module, "frame_counter_throwaway"));
    hook_present = reinterpret_cast<HookPresentFn>(GetProcAddress(module, "frame_counter_hook_present"));
    present_calls = reinterpret_cast<PresentCallsFn>(GetProcAddress(module, "frame_counter_calls"));
    return throwaway != nullptr && hook_present != nullptr && present_calls != nullptr;
}


void* throwaway_device()
{
    ThrowawayReport report{};
    int made = throwaway(&report);
    JsonLine line("throwaway");
    line.integer("frame", observed_frame()).boolean("made", made != 0)
        .hex("result", static_cast<uint32_t>(report.create_result))
        .raw("asked", present_parameters_json(report.asked)).raw("params", present_parameters_json(report.after))
        .boolean("visible_after", report.visible_after != FALSE).integer("references_left", report.references_left);
    const RECT &before = report.window_before, &after = report.window_after;
    line.boolean("window_moved", before.left != after.left || before.top != after.top ||
                                     before.right != after.right || before.bottom != after.bottom);
    emit(line);
    // Null tells both callers that no device was made, so hook_frame_counter never passes on an
    // address from a failed attempt.
    return made ? report.present : nullptr;
}

}  // namespace

bool hook_frame_counter(const char* order)
{
    bool loaded = load_module();
    void* present = loaded ? throwaway_device() : nullptr;
    bool hooked = present != nullptr && hook_present(present) != 0;
    JsonLine line("frame_counter");
    line.text("order", order).boolean("loaded", loaded).hex("present", u32(present)).boolean("hooked", hooked);
    // Read after the hook attempt, so the line shows the new jump if it took, or the bytes found
    // there if it did not.
    if (present != nullptr)
        line.bytes("entry_after", static_cast<const uint8_t*>(present), 5);
    emit(line);
    return hooked;
}

bool run_throwaway()
{
    return load_module() && throwaway_device() != nullptr;
}

int frame_counter_calls_this_frame(bool& on_game_device)
{
    // on_game_device is left untouched on this path, so the caller must check for -1 before using
    // it.
    if (present_calls == nullptr)
        return -1;
    void* device = nullptr;
    int total = present_calls(&device);
    // The module never resets its total, so the last one seen is subtracted: 10 and then 13 gives
    // 3. With no new calls the result is 0, and on_game_device still describes the latest earlier
    // call.
    int calls = total - calls_reported;
    calls_reported = total;
    on_game_device = device == host.device;
    return calls;
}
