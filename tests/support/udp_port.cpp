/*
 * Lets the system choose a free loopback UDP port and returns its number.
 */
#include "support/udp_port.h"

#include <winsock2.h>

int free_udp_port()
{
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0, so bind picks the port and getsockname must read it back.
    bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    int length = sizeof at;
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &length);
    closesocket(s);
    return ntohs(at.sin_port);
}
