// The in-process virtual bus, the transport of every interface that no
// SocketCAN interface is named for (transport.h): emulated devices attach to
// the bus of an interface, see each frame the driver puts on it and answer at
// once.
#pragma once

#include <functional>
#include <vector>

#include "platform/nican/can_frame.h"
#include "platform/nican/nican.h"

namespace tavrin::nican {

// An emulated device sees every frame the driver puts on its bus and may answer
// with frames, which reach the driver's CAN objects at once. Answers are not
// shown to the other devices.
using DeviceCallback = std::function<void(const CanFrame& frame, std::vector<CanFrame>& answers)>;

// Attaches a device to bus 0-3; returns its id (above 0), or 0 for a bad bus.
NICAN_EXPORT int AttachDevice(int bus, DeviceCallback callback);
NICAN_EXPORT void DetachDevice(int id);

}  // namespace tavrin::nican
