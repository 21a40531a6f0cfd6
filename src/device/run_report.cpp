/*
 * Writes the opening lines of the log: the run, each requested device and its screens. The three
 * public functions don't call one another and share no state; each builds its text from its
 * arguments or from system queries and passes it to report_line. The helpers above them look up
 * system functions at run time by name and answer "unknown" or an empty string when a lookup or
 * call fails, so a missing function costs one detail of a line and not the rest of the report.
 */
#include "device/run_report.h"

#include <cstdio>
#include <string>

#include <windows.h>

#include "core/project_info.h"
#include "log/log.h"

namespace {

// "10.0.19045" from the kernel itself: GetVersionEx answers what the
// executable's manifest allows, not what runs.
std::string windows_version()
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // The null test keeps GetProcAddress from being asked with a null module, which leaves
    // get_version null. The detour through void* lets FARPROC become a pointer of another
    // signature.
    auto get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr));
    OSVERSIONINFOW info{};
    // The structure's size must be set before the call, since the function uses it to tell which
    // layout it was given.
    info.dwOSVersionInfoSize = sizeof info;
    // RtlGetVersion returns an NTSTATUS, where 0 is success, unlike a BOOL.
    if (get_version == nullptr || get_version(&info) != 0)
        return "unknown";
    char text[48];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    return text;
}

// Wine's own version, or empty on Windows (ntdll exports wine_get_version only under Wine).
std::string wine_version()
{
    using WineGetVersionFn = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto get_version = reinterpret_cast<WineGetVersionFn>(
        reinterpret_cast<void*>(ntdll != nullptr ? GetProcAddress(ntdll, "wine_get_version") : nullptr));
    return get_version != nullptr ? get_version() : "";
}

// The file version of a module, "10.0.19041.1", from its version resource.
// version.dll is loaded here, not imported: the plugin imports only what
// every process already has.
std::string file_version(const char* path)
{
    using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
    using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
    using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
    // Once this load succeeds, every path must reach FreeLibrary below, so the code after it nests
    // its conditions and has no early return.
    HMODULE version = LoadLibraryA("version.dll");
    if (version == nullptr)
        return "unknown";
    auto size_of = reinterpret_cast<SizeFn>(reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoSizeA")));
    auto info_of = reinterpret_cast<InfoFn>(reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoA")));
    auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(version, "VerQueryValueA")));
    std::string text = "unknown";
    DWORD ignored = 0;
    DWORD size = size_of != nullptr ? size_of(path, &ignored) : 0;
    // A size of 0 means that the path has no readable version resource, and text stays "unknown".
    if (size != 0 && info_of != nullptr && query != nullptr) {
        std::string data(size, '\0');
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The query for "\\" asks for the root block and points fixed into data, so the numbers
        // must be formatted before data goes out of scope.
        if (info_of(path, 0, size, data.data()) &&
            query(data.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed != nullptr) {
            char digits[48];
            // Each DWORD packs two 16-bit parts, high part first: 0x000A0000 and 0x4A610001 give
            // "10.0.19041.1".
            std::snprintf(digits, sizeof digits, "%u.%u.%u.%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
                          unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                          unsigned(LOWORD(fixed->dwFileVersionLS)));
            text = digits;
        }
    }
    FreeLibrary(version);
    return text;
}

std::string size_text(UINT width, UINT height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

void log_run_header(HMODULE d3d9)
{
    report_line(std::string("Wraparc ") + project_version);
    std::string wine = wine_version();
    report_line(wine.empty() ? "Windows " + windows_version()
                           : "Wine " + wine + " (as Windows " + windows_version() + ")");
    char path[MAX_PATH] = {};
    // Null is tested first because GetModuleFileNameA would answer a null module with the path of
    // the executable.
    if (d3d9 == nullptr || GetModuleFileNameA(d3d9, path, MAX_PATH) == 0) {
        report_line("d3d9.dll: not loaded by the game");
        return;
    }
    report_line(std::string("d3d9.dll: ") + path + ", version " + file_version(path));
}

void log_device_request(IDirect3D9* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& game)
{
    D3DADAPTER_IDENTIFIER9 id{};
    HRESULT described = d3d->GetAdapterIdentifier(adapter, 0, &id);
    if (SUCCEEDED(described)) {
        // snprintf cuts a line that is too long for the buffer and still ends it with a null.
        char line[MAX_DEVICE_IDENTIFIER_STRING + 160];
        std::snprintf(line, sizeof line, "Adapter %u: %s, driver %s %u.%u.%u.%u", adapter, id.Description, id.Driver,
                      unsigned(HIWORD(id.DriverVersion.HighPart)), unsigned(LOWORD(id.DriverVersion.HighPart)),
                      unsigned(HIWORD(id.DriverVersion.LowPart)), unsigned(LOWORD(id.DriverVersion.LowPart)));
        report_line(line);
    } else {
        // A failed query costs only the adapter line; the window mode below is still written.
        log_failed_d3d("GetAdapterIdentifier", described);
    }
    std::string mode = game.Windowed ? "windowed" : "exclusive fullscreen";
    // The sizes are logged as requested, so a windowed request that leaves them to the window
    // shows "0x0". The refresh rate is added for fullscreen only, as in "exclusive fullscreen
    // 1920x1080 at 60 Hz, multisampling 4".
    report_line("Window mode: " + mode + " " + size_text(game.BackBufferWidth, game.BackBufferHeight) +
              (game.Windowed ? std::string() : " at " + std::to_string(game.FullScreen_RefreshRateInHz) + " Hz") +
              ", multisampling " + std::to_string(int(game.MultiSampleType)));
}

void log_resolved_screens(const ResolvedScreens& resolved)
{
    const std::vector<ScreenConfig>& screens = resolved.screens;
    report_line("Screens: " + std::to_string(screens.size()) + ", output " +
              size_text(resolved.output_width, resolved.output_height) + (resolved.rig.on ? ", a rig" : ""));
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenConfig& s = screens[i];
        // The line gives both sizes because a scaled screen is drawn at a size other than its w
        // and h in the output.
        TargetSize target = target_size(s);
        char line[160];
        std::snprintf(line, sizeof line, "Screen %u: at %d,%d, %dx%d, drawn at %ux%u, angle %g", unsigned(i), s.x,
                      s.y, s.w, s.h, unsigned(target.width), unsigned(target.height), s.angle);
        report_line(line);
    }
}
