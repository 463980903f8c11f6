// The frames of the tests: devices answer with them, assertions expect them, all
// of them the driver's own CanFrame. The assertions are frame-exact: identifier,
// remote flag, length and the data bytes below the length (bytes past it are not
// significant); a mismatch names the first field or byte that differs. Also the
// journal look-ups.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace tavrin::test
