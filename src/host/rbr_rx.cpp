#include "host/rbr_rx.h"

const volatile uint8_t* rx_btb_flag = nullptr;

bool is_btb_stage()
{
    return rx_btb_flag != nullptr && *rx_btb_flag == 1;
}
