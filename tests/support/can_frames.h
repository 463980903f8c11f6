// The frames of the tests: devices answer with them, assertions expect them, all
// of them the driver's own CanFrame. The assertions are frame-exact: identifier,
// remote flag, length and the data bytes below the length (bytes past it are not
// significant); a mismatch names the first field or byte that differs. Also the
// journal look-ups.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/nican/can_frame.h"
#include "platform/nican/control.h"
#include "tests/support/emulated_device.h"  // DataFrame, RemoteFrame

namespace tavrin::test {

::testing::AssertionResult FrameIs(const nican::CanFrame& actual, const nican::CanFrame& expected);
// The whole list, frame by frame; names the first frame that differs.
::testing::AssertionResult FramesAre(const std::vector<nican::CanFrame>& actual,
                                     const std::vector<nican::CanFrame>& expected);

// The frames the driver has sent on a bus, from the journal, oldest first.
std::vector<nican::CanFrame> DriverFrames(int bus);
// The journal's calls of one entry point, oldest first.
std::vector<nican::CallRecord> CallsOf(nican::EntryPoint entry);

// A fault for the next `count` calls of `entry` (on one handle, if given), or
// for the next call on the object of that name.
nican::Fault FaultOn(nican::EntryPoint entry, uint32_t status, uint32_t handle = 0, int count = 1);
nican::Fault FaultOn(nican::EntryPoint entry, uint32_t status, const std::string& name);

// From the journal: the names of the objects opened and not closed again, in
// the order they were opened, and the opens refused because the object was
// open already.
std::vector<std::string> ObjectsLeftOpen();
int OpensRefusedAsOpen();

}  // namespace tavrin::test
