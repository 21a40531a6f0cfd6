// The plugin object the host holds, and the two exports' bodies.
#pragma once

#include <cstdint>

#include "entry/host_interface.h"

class Wraparc final : public IPlugin {
public:
    explicit Wraparc(IGame* game);
    ~Wraparc();

    void* deleting_destructor(unsigned flags) override;
    const char* plugin_name() override;
    void draw_frontend_page() override;
    void host_event_a() override {}
    void handle_frontend_input(uint32_t ignored, HostBool up, HostBool down, HostBool left, HostBool right,
                               HostBool select) override;
    void host_event_b(uint32_t) override {}
    void host_event_c(uint32_t, uint32_t, uint32_t) override {}
    void host_event_d(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void host_event_e(uint32_t, uint32_t, uint32_t) override {}

    IGame* game;  // the host's, not owned
};

inline constexpr const char* plugin_title = "Wraparc";

// RBR_CreatePlugin: the singleton, made on first use and again after the host
// deleted it.
IPlugin* create_plugin(IGame* game);

// Wraparc_Exec: logs "Exec: op value"; 1 for op 0, else 0.
int64_t plugin_exec(uint64_t op, uint64_t value);
