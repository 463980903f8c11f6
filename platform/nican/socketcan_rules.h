// The parts of the SocketCAN transport that need no kernel CAN support: which
// interface a bus maps to, the receive filters of the identifiers the driver's
// objects hold, frames to and from the kernel's record, the meaning of error
// frames, and the statuses that socket errors and interface states map to.
#pragma once

#include <linux/can.h>
#include <linux/can/error.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/nican/can_frame.h"
#include "platform/nican/nican.h"

namespace tavrin::nican {

// The environment variable naming the SocketCAN interface of bus n ("CANn"):
// TAVRIN_CAN0 ... TAVRIN_CAN3. Unset or empty: the virtual bus.
std::string InterfaceVariable(int bus);
// The SocketCAN interface bus n maps to now, or "" for the virtual bus.
std::string SocketCanInterfaceOf(int bus);

// A name the kernel can hold: 1 to 15 characters, no '/', ':' or white space,
// neither "." nor "..".
bool ValidInterfaceName(const std::string& name);

// Filters that pass exactly the standard data frames of the given identifiers
// (no remote, no extended frames); none for an empty list, so nothing passes.
std::vector<can_filter> ReceiveFilters(const std::vector<uint32_t>& identifiers);
// Whether the kernel's rule lets the frame through one of the filters.
bool FilterPasses(const std::vector<can_filter>& filters, canid_t id);
// The error frame classes the transport listens to.
inline constexpr can_err_mask_t kErrorClasses = CAN_ERR_BUSOFF | CAN_ERR_RESTARTED | CAN_ERR_CRTL;

can_frame ToKernelFrame(const CanFrame& frame);
// The driver's frame of a received kernel frame; false for a frame the driver
// does not take (extended, error or over-long).
bool FromKernelFrame(const can_frame& kernel, CanFrame* frame);

// What an error frame says about the controller: off the bus, back on it, or
// neither.
enum class BusChange { None, Off, On };
BusChange ErrorFrameChange(const can_frame& frame);

// Controller state of a CAN interface as the kernel reports it (IFLA_CAN_STATE).
inline constexpr uint32_t kCanStateBusOff = 4;  // CAN_STATE_BUS_OFF

// The status of a failed write to the socket (errno).
uint32_t WriteErrorStatus(int error);
// The status of a failed open of the interface (errno from the link query, the
// socket or its bind).
uint32_t OpenErrorStatus(int error);

}  // namespace tavrin::nican
