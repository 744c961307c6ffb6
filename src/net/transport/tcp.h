// The system's IPv4 sockets. All are non-blocking, send at once and are not inherited.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace kiv {

// A failure is logged and gives a descriptor that is not open.
Descriptor Create_Tcp_Socket();

// To the port on this local address (in network order), every one by default. False leaves the
// reason in errno.
bool Bind_Tcp_Port(const Descriptor& socket, uint16_t port, uint32_t address = INADDR_ANY);

// 0 when connected or under way, else the errno value.
int Begin_Tcp_Connect(const Descriptor& socket, uint32_t address, uint16_t port);
int Pending_Socket_Error(const Descriptor& socket);

// For links that have no keep-alive frames.
void Enable_Tcp_Keep_Alive(const Descriptor& socket);

// How much must be read of a socket whose receive buffer is full before the system tells the peer
// that it may send again: it reopens a closed window only once it can offer a good share of the
// buffer, and at least a segment, and a peer that found no room backs off until it does.
size_t Tcp_Window_Reopening_Read(int socket);

uint32_t Tcp_Peer_Address(const Descriptor& socket);
uint32_t Tcp_Local_Address(const Descriptor& socket);

// A listening socket on the port of this local address (in network order); not open when the port
// stayed busy for five seconds.
Descriptor Listen_On_Port(uint16_t port, uint32_t address = INADDR_ANY);

}  // namespace kiv
