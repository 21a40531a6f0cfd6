#include "frame_counter_link.h"

#include <iterator>
#include <string>

#include <windows.h>

#include "display.h"
#include "frame_counter.h"
#include "host_runtime.h"
#include "observations.h"

namespace {

ThrowawayFn throwaway = nullptr;
HookFn hook_counter = nullptr;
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
    hook_counter = reinterpret_cast<HookFn>(GetProcAddress(module, "frame_counter_hook"));
    present_calls = reinterpret_cast<PresentCallsFn>(GetProcAddress(module, "frame_counter_calls"));
    return throwaway != nullptr && hook_counter != nullptr && present_calls != nullptr;
}

// The scenario's names for the counter's hook kinds and back buffers.
const char* const hook_names[] = {"e9",    "ff25",       "hot_patch", "slot",
                                   "table", "swap_chain", "end_scene", "hot_patch_push"};
const char* const draw_names[] = {"device", "swap_chain"};

int index_of(const char* const* names, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
        if (name == names[i])
            return int(i);
    return -1;
}

bool throwaway_device(ThrowawayReport& report)
{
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
    return made != 0;
}

}  // namespace

bool hook_frame_counter(const char* order)
{
    bool loaded = load_module();
    ThrowawayReport found{};
    bool made = loaded && throwaway_device(found);
    CounterRequest request{};
    request.hook = index_of(hook_names, std::size(hook_names), host.scenario.overlay_hook);
    request.draw = index_of(draw_names, std::size(draw_names), host.scenario.overlay_draw);
    request.found = &found;
    request.device = host.device;
    bool hooked = made && hook_counter(&request) != 0;
    JsonLine line("frame_counter");
    line.text("order", order).text("hook", host.scenario.overlay_hook).text("draw", host.scenario.overlay_draw)
        .boolean("loaded", loaded).hex("present", u32(found.present)).boolean("hooked", hooked)
        .text("why", request.why);
    if (found.present != nullptr)
        line.bytes("entry_after", static_cast<const uint8_t*>(found.present), 5);
    emit(line);
    return hooked;
}

bool run_throwaway()
{
    ThrowawayReport report{};
    return load_module() && throwaway_device(report);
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
