#include <windows.h>

#include "hooks/device_state.h"
#include "host/host_game.h"
#include "host/rbr_rx.h"

bool is_btb_stage()
{
    return rx_btb_flag != nullptr && *rx_btb_flag == 1;
}

// rbr_rx sets its own render target through this function; sending it to the
// device keeps its drawing on the target the current pass bound.
HRESULT WINAPI hooked_rx_render_target(void*, DWORD index, IDirect3DSurface9* surface)
{
    return device->SetRenderTarget(index, surface);
}
