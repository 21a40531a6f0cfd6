// Which thread may run what (docs/ARCHITECTURE.md, "Threads"). The game's
// render thread, the one that creates its device, runs every detour on the
// game's device, the scene hook and the IPlugin methods, and with them all of
// Session. Debug builds check it at those entries: a call on another thread
// is logged and stops the process, as a failed assert does.
#pragma once

// The calling thread is the game's render thread from now on.
void adopt_render_thread() noexcept;

#ifdef NDEBUG
inline void expect_render_thread(const char*) noexcept {}
#else
void expect_render_thread(const char* where) noexcept;
#endif
