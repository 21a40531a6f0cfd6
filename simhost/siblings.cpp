/*
 * Loads the engine and rx modules, finds fixed places inside them by adding offsets to their load
 * addresses, and logs what is there. The addresses are kept in the shared host object, where the
 * scene code picks them up for its probe and its rx call. The load functions must therefore run
 * before those uses.
 */
#include "siblings.h"

#include <cstring>

#include <windows.h>

#include "host_runtime.h"
#include "observations.h"

namespace {

// Index of the first recorded call not yet logged; it carries over between reports.
int rx_calls_reported = 0;

uint32_t preferred_base(HMODULE module)
{
    // A module handle is the address where the image is mapped, so the DOS header sits there and
    // e_lfanew leads to the 32-bit NT headers.
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    return nt->OptionalHeader.ImageBase;
}

}  // namespace

bool load_engine_module()
{
    host.hedgehog = LoadLibraryA("HedgeHog3D.dll");
    JsonLine line("engine_module");
    line.hex("module", u32(host.hedgehog));
    if (host.hedgehog == nullptr) {
        line.hex("error", GetLastError());
        emit(line);
        return false;
    }
    const auto* site = reinterpret_cast<const uint8_t*>(host.hedgehog) + engine_probe_rva;
    bool in_place = std::memcmp(site, engine_probe_code, sizeof engine_probe_code) == 0;
    line.hex("preferred_base", preferred_base(host.hedgehog)).hex("patch_site", u32(site))
        .bytes("patch_site_bytes", site, 5).boolean("bytes_in_place", in_place);
    emit(line);
    // False also when the module loaded but its bytes differ; the handle stays set in that case.
    return in_place;
}

// Needs load_engine_module to have succeeded in loading the module, as the handle is used
// unchecked. It changes the mapped image in memory, not the DLL on disk.
bool use_other_engine_build()
{
    auto* site = reinterpret_cast<uint8_t*>(host.hedgehog) + engine_probe_rva;
    DWORD old = 0;
    if (!VirtualProtect(site, sizeof engine_other_build_code, PAGE_EXECUTE_READWRITE, &old))
        return false;
    std::memcpy(site, engine_other_build_code, sizeof engine_other_build_code);
    // Keeps the processor from running stale instructions cached before the copy.
    FlushInstructionCache(GetCurrentProcess(), site, sizeof engine_other_build_code);
    VirtualProtect(site, sizeof engine_other_build_code, old, &old);
    JsonLine line("engine_other_build");
    line.bytes("patch_site_bytes", site, 5);
    emit(line);
    return true;
}

bool load_rx_module()
{
    host.rx = LoadLibraryA("Plugins\\rbr_rx.dll");
    JsonLine line("rx_module");
    line.hex("module", u32(host.rx));
    if (host.rx == nullptr) {
        line.hex("error", GetLastError());
        emit(line);
        return false;
    }
    auto* base = reinterpret_cast<uint8_t*>(host.rx);
    // Keeps the cell's address, not the function in it, so call_rx sees later changes to the
    // pointer.
    host.rx_cell = reinterpret_cast<RxRenderTargetFn*>(base + rx_render_target_cell_rva);
    host.rx_btb_flag = base + rx_btb_flag_rva;
    host.rx_recorded_calls = reinterpret_cast<RxRecordedCallsFn>(GetProcAddress(host.rx, "rx_recorded_calls"));
    void* function = reinterpret_cast<void*>(*host.rx_cell);
    bool function_inside = function == base + rx_render_target_thunk_rva;
    line.hex("btb_flag", u32(host.rx_btb_flag)).hex("render_target_cell", u32(host.rx_cell))
        .hex("render_target_function", u32(function)).boolean("function_in_place", function_inside)
        .bytes("function_bytes", static_cast<const uint8_t*>(function), 8)
        .integer("btb_flag_value", *host.rx_btb_flag);
    emit(line);
    return function_inside && host.rx_recorded_calls != nullptr;
}

void set_rx_btb_flag(int value)
{
    // Does nothing before the rx module is loaded.
    if (host.rx_btb_flag != nullptr)
        *host.rx_btb_flag = static_cast<uint8_t>(value);
}

void record_rx_body_calls()
{
    if (host.rx_recorded_calls == nullptr)
        return;
    static RxCall calls[4096];
    int total = host.rx_recorded_calls(calls, 4096);
    // The recorder's total keeps growing, so each report starts where the last ended: totals of 10
    // and then 13 log entries 10, 11 and 12. The frame logged is that of the report.
    for (int i = rx_calls_reported; i < total && i < 4096; ++i) {
        JsonLine line("rx_body_call");
        line.integer("frame", observed_frame()).hex("object", calls[i].object).integer("index", calls[i].index)
            .hex("surface", calls[i].surface);
        emit(line);
    }
    rx_calls_reported = total;
}
