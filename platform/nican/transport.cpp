/*
 * Chooses each bus's transport: its SocketCAN interface when one is named, given that name on
 * every choice, otherwise its in-process virtual bus.
 */
#include "platform/nican/transport.h"

#include <string>
#include <utility>

#include "platform/nican/socketcan.h"
#include "platform/nican/socketcan_rules.h"
#include "platform/nican/virtual_bus.h"

namespace tavrin::nican {

Transport& ChooseTransport(int bus) {
    std::string interface = SocketCanInterfaceOf(bus);
    if (interface.empty()) return VirtualBusOf(bus);
    SocketCanTransport& socketBus = SocketCanOf(bus);
    socketBus.UseInterface(std::move(interface));
    return socketBus;
}

}  // namespace tavrin::nican
