// Helpers for driving the real Wraparc.dll's hook chain from a test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "d3d9_slots.h"
#include "support/message_box_watcher.h"

using Direct3DCreate9Fn = void*(WINAPI*)(UINT sdk_version);

inline constexpr UINT sdk_version = 32;  // D3D_SDK_VERSION
inline constexpr int plugin_name_slot = 1;     // IPlugin: deleting destructor, plugin_name

std::vector<uint8_t> bytes_at(const void* address, size_t n);

// Whether address starts with a jump into module.
bool jumps_into(const void* address, HMODULE module);

// The method a COM object's table holds in slot.
void* method_address(void* object, int slot);

// Calls CreateDevice on d3d with an adapter that does not exist: it fails
// whether hooked or not, and the plugin's detour logs the failure.
HRESULT create_device_on_missing_adapter(void* d3d);

// The one box the plugin shows for a failed hook: "Could not hook", captioned
// "Hooking failed", without an owner window.
bool is_could_not_hook_box(const MessageBoxRecord& box);

// The text of a log line as the plugin writes it.
std::string plugin_line(const std::string& message);
