/*
 * Pure mappings between the driver and the kernel's CAN structures, which the SocketCAN transport
 * calls around its socket and link queries. They cover the environment lookup of a bus's
 * interface, the check of interface names, filters per identifier and the kernel's rule for
 * matching them, and frames converted to and from can_frame. They also decode controller notices
 * in error frames and map errnos to statuses. None keeps state of its own.
 */
#include "platform/nican/socketcan_rules.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavrin::nican {

namespace {

constexpr size_t kMaxInterfaceName = 15;  // IFNAMSIZ less the terminator
// Covers EFF, RTR and all 11 identifier bits, so a frame matches only with the same identifier and
// both flags clear.
constexpr canid_t kExactStandardData = CAN_EFF_FLAG | CAN_RTR_FLAG | CAN_SFF_MASK;

}  // namespace

std::string InterfaceVariable(int bus) {
    // For example, bus 2 gives "TAVRIN_CAN2".
    return "TAVRIN_CAN" + std::to_string(bus);
}

std::string SocketCanInterfaceOf(int bus) {
    const char* value = std::getenv(InterfaceVariable(bus).c_str());
    // An unset variable gives "", as an empty one does.
    return value == nullptr ? std::string() : std::string(value);
}

bool ValidInterfaceName(const std::string& name) {
    if (name.empty() || name.size() > kMaxInterfaceName || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // Rejects control characters, space, DEL and every byte from 0x80 up.
        if (c == '/' || c == ':' || u <= ' ' || u >= 0x7F) return false;
    }
    return true;
}

std::vector<can_filter> ReceiveFilters(const std::vector<uint32_t>& identifiers) {
    std::vector<can_filter> filters;
    filters.reserve(identifiers.size());
    for (uint32_t id : identifiers) {
        // Identifiers above 0x7FF, such as 0x800, are skipped; a list of nothing but these yields
        // no filters, so nothing passes.
        if (id > CAN_SFF_MASK) continue;
        filters.push_back(can_filter{id, kExactStandardData});
    }
    return filters;
}

bool FilterPasses(const std::vector<can_filter>& filters, canid_t id) {
    for (const can_filter& f : filters) {
        // For example, filter {0x123, kExactStandardData} passes 0x123 but not 0x123 |
        // CAN_RTR_FLAG.
        if ((id & f.can_mask) == (f.can_id & f.can_mask)) return true;
    }
    return false;
}

can_frame ToKernelFrame(const CanFrame& frame) {
    can_frame kernel{};
    kernel.can_id = (frame.Identifier & CAN_SFF_MASK) | (frame.Remote ? CAN_RTR_FLAG : 0);
    // Lengths above 8 are clamped; for example, 12 becomes 8.
    kernel.len = frame.Length <= CAN_MAX_DLEN ? frame.Length : CAN_MAX_DLEN;
    // Remote frames carry no data, so their bytes stay 0 whatever len says.
    if (!frame.Remote) std::memcpy(kernel.data, frame.Data, kernel.len);
    return kernel;
}

bool FromKernelFrame(const can_frame& kernel, CanFrame* frame) {
    // A rejected frame leaves *frame untouched.
    if ((kernel.can_id & (CAN_EFF_FLAG | CAN_ERR_FLAG)) != 0 || kernel.len > CAN_MAX_DLEN) {
        return false;
    }
    *frame = CanFrame{};
    // The reset just before leaves the data past the length at CanFrame's defaults.
    frame->Identifier = kernel.can_id & CAN_SFF_MASK;
    frame->Remote = (kernel.can_id & CAN_RTR_FLAG) != 0;
    frame->Length = kernel.len;
    if (!frame->Remote) std::memcpy(frame->Data, kernel.data, kernel.len);
    return true;
}

BusChange ErrorFrameChange(const can_frame& frame) {
    if ((frame.can_id & CAN_ERR_FLAG) == 0) return BusChange::None;
    // Bus-off is checked before restart, so a frame that carries both bits counts as Off.
    if ((frame.can_id & CAN_ERR_BUSOFF) != 0) return BusChange::Off;
    if ((frame.can_id & CAN_ERR_RESTARTED) != 0) return BusChange::On;
    // The length check guards the read of data[1], where the controller reports its return to the
    // error-active state.
    if ((frame.can_id & CAN_ERR_CRTL) != 0 && frame.len >= 2 &&
        frame.data[1] == CAN_ERR_CRTL_ACTIVE) {
        return BusChange::On;
    }
    return BusChange::None;
}

uint32_t WriteErrorStatus(int error) {
    switch (error) {
        // Both mean the interface cannot take the frame now.
        case ENOBUFS:
        case EAGAIN:
            return kStatusWriteQueueFull;
        case ENETDOWN:
            return kStatusInterfaceDown;
        case ENODEV:
        case ENXIO:
            return kStatusBadInterfaceName;
        default:
            return kStatusDriverError;
    }
}

uint32_t OpenErrorStatus(int error) {
    // Open singles out only a missing device; every other errno is a driver error.
    switch (error) {
        case ENODEV:
        case ENXIO:
            return kStatusBadInterfaceName;
        default:
            return kStatusDriverError;
    }
}

}  // namespace tavrin::nican
