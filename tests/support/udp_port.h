// A loopback UDP port nobody holds now, so that runs side by side (tests,
// benchmarks, a game beside them) each have their own.
#pragma once

int free_udp_port();
