/*
 * Loads the plugin DLL, has it create its object and calls that object's methods by their number
 * in its method table. Every such call goes through a small assembly routine that also measures
 * whether the callee removed exactly its arguments from the stack. Loading has to come first,
 * since it stores the object in host.plugin; the event, key and page calls do nothing while that
 * is null. Outcomes are written as observations.
 */
#include "plugin_link.h"

#include <vector>

#include <windows.h>

#include "game_interface.h"
#include "host_runtime.h"
#include "observations.h"

// int call_thiscall_words(void* fn, void* self, const uint32_t* words, int count, uint32_t* result)
// Pushes the words (last first), calls fn with ECX = self, and returns how far
// ESP ended up from where it was before the pushes.
asm(R"(
    .text
    .globl _call_thiscall_words
_call_thiscall_words:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 16(%ebp), %esi
    movl 20(%ebp), %edx
    movl %esp, %ebx
1:  testl %edx, %edx
    jz 2f
    decl %edx
    pushl (%esi,%edx,4)
    jmp 1b
2:  movl 12(%ebp), %ecx
    movl 8(%ebp), %eax
    call *%eax
    movl 24(%ebp), %edi
    movl %eax, (%edi)
    movl %ebx, %eax
    subl %esp, %eax
    movl %ebx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

// The assembly keeps the old ESP in EBX and restores it after the call, so a callee that pops the
// wrong amount is reported and the host's stack stays intact. Three words take 12 bytes: popping
// 12 returns 0, popping 8 returns 4, popping 16 returns -4. This relies on the callee preserving
// EBX and EBP.
extern "C" int call_thiscall_words(void* fn, void* self, const uint32_t* words, int count, uint32_t* result);

namespace {

// The game passes booleans as whole stack words whose upper bytes are left
// over from elsewhere; only the low byte means anything.
uint32_t host_bool(bool value)
{
    // False becomes 0xA5A5A500, which is not zero, so a plugin that tests the whole word instead
    // of its low byte sees true.
    return 0xA5A5A500u | (value ? 1u : 0u);
}

void record_call(int slot, const char* name, int stack_left, uint32_t result)
{
    JsonLine line("plugin_call");
    line.integer("frame", observed_frame()).integer("slot", slot).text("name", name)
        .integer("stack_left", stack_left).hex("result", result);
    emit(line);
}

}  // namespace

int call_thiscall_slot(void* object, int slot, std::initializer_list<uint32_t> words, uint32_t* result)
{
    // The object's first word points to its method table. `object` is not checked here; the
    // callers in this file test host.plugin first.
    void* fn = (*static_cast<void***>(object))[slot];
    std::vector<uint32_t> args(words);
    // The assembly stores EAX through its result pointer unconditionally, so a null `result` needs
    // somewhere to go.
    uint32_t ignored = 0;
    return call_thiscall_words(fn, object, args.data(), static_cast<int>(args.size()), result ? result : &ignored);
}

bool load_plugin()
{
    HMODULE module = LoadLibraryA("Plugins\\Wraparc.dll");
    // One record is filled step by step and emitted where loading ends, so after a failure it
    // lacks the fields of the later steps.
    JsonLine loaded("plugin_loaded");
    loaded.hex("module", u32(module)).hex("error", module ? 0 : GetLastError());
    if (module == nullptr) {
        emit(loaded);
        return false;
    }
    using CreatePluginFn = void*(__cdecl*)(void* game);
    auto create = reinterpret_cast<CreatePluginFn>(GetProcAddress(module, "RBR_CreatePlugin"));
    loaded.hex("create_plugin", u32(reinterpret_cast<void*>(create)));
    if (create == nullptr) {
        emit(loaded);
        return false;
    }
    host.plugin = create(game_interface());
    loaded.hex("plugin", u32(host.plugin)).hex("game_interface", u32(game_interface()));
    emit(loaded);
    // Also false when the export exists but returned no object; the record then shows plugin as 0.
    return host.plugin != nullptr;
}

void call_plugin_events()
{
    if (host.plugin == nullptr)
        return;
    uint32_t result = 0;
    int left = call_thiscall_slot(host.plugin, plugin_slot_name, {}, &result);
    JsonLine name("plugin_name");
    // The returned word is taken as a pointer to a C string; 0 is recorded as an empty name.
    name.integer("stack_left", left).text("name", result ? reinterpret_cast<const char*>(result) : "");
    emit(name);
    record_call(plugin_slot_host_event_a, "host_event_a",
                call_thiscall_slot(host.plugin, plugin_slot_host_event_a, {}, &result), result);
    // The number of words in the braces is the argument count the callee is held to: one here, so
    // it has to pop 4 bytes for stack_left to be 0.
    record_call(plugin_slot_host_event_b, "host_event_b",
                call_thiscall_slot(host.plugin, plugin_slot_host_event_b, {0x11111111}, &result), result);
    record_call(plugin_slot_host_event_c, "host_event_c",
                call_thiscall_slot(host.plugin, plugin_slot_host_event_c, {1, 2, 3}, &result), result);
    record_call(plugin_slot_host_event_d, "host_event_d",
                call_thiscall_slot(host.plugin, plugin_slot_host_event_d, {1, 2, 3, 4}, &result), result);
    record_call(plugin_slot_host_event_e, "host_event_e",
                call_thiscall_slot(host.plugin, plugin_slot_host_event_e, {5, 6, 7}, &result), result);
}

void send_frontend_keys(const Keys& k)
{
    if (host.plugin == nullptr)
        return;
    uint32_t result = 0;
    // The first word carries the low 16 bits of the frame number, so frame 3 sends 0x5EED0003 and
    // successive frames differ.
    int left = call_thiscall_slot(host.plugin, plugin_slot_handle_frontend_input,
                                  {0x5EED0000u | uint32_t(observed_frame() & 0xFFFF), host_bool(k.up),
                                   host_bool(k.down), host_bool(k.left), host_bool(k.right), host_bool(k.select)},
                                  &result);
    record_call(plugin_slot_handle_frontend_input, "handle_frontend_input", left, result);
}

void draw_frontend_page()
{
    if (host.plugin == nullptr)
        return;
    reset_game_interface_state();
    uint32_t result = 0;
    int left = call_thiscall_slot(host.plugin, plugin_slot_draw_frontend_page, {}, &result);
    // Only an unbalanced stack is recorded, so a well-behaved page adds no line per frame.
    if (left != 0)
        record_call(plugin_slot_draw_frontend_page, "draw_frontend_page", left, result);
}
