// What the kernel tells about a network interface through rtnetlink: its
// index and hardware type, whether it is up, and for a CAN controller its bit
// rate and state. A virtual CAN interface reports neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::nican {

struct LinkInfo {
    int Index = 0;
    uint16_t Type = 0;  // ARPHRD_*: ARPHRD_CAN for every CAN interface
    bool Up = false;
    uint32_t BitRate = 0;  // bit/s; 0 when the interface reports none
    bool HasState = false;
    uint32_t State = 0;  // CAN_STATE_*, when HasState
};

// The link request for an interface name, with its sequence number.
std::vector<uint8_t> LinkRequest(const std::string& name, uint32_t sequence);

// Reads the kernel's answer to the request of that sequence number: 0 and the
// link, the errno the kernel answered (ENODEV: no such interface), or EBADMSG
// when no complete answer lies inside the bytes.
int ParseLinkReply(const uint8_t* bytes, size_t length, uint32_t sequence, LinkInfo* link);

// Asks the kernel; 0 or an errno. Waits at most half a second for the answer.
int QueryLink(const std::string& name, LinkInfo* link);

}  // namespace tavrin::nican
