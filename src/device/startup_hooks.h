// The start of the hook chain, run by the plugin's constructor.
#pragma once

// Hooks Direct3DCreate9 (at create9) and then the host's scene-render
// function, in one error scope without owner window.
void install_startup_hooks(void* create9);
