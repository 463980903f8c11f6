// Frame-exact assertions for CAN traffic on the virtual bus, and journal look-ups: identifier,
// remote flag, length and the data bytes below the length (bytes past it are not significant). A
// mismatch names the first field or byte that differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/nican/control.h"

namespace tavrin::test {

struct FrameSpec {
    uint32_t Identifier = 0;
    bool Remote = false;
    uint8_t Length = 0;
    std::vector<uint8_t> Data;  // the first Length bytes are compared
};

// A data frame whose length is the number of bytes given.
FrameSpec DataFrame(uint32_t identifier, std::vector<uint8_t> data);
FrameSpec RemoteFrame(uint32_t identifier, uint8_t length);

::testing::AssertionResult FrameIs(const nican::CanFrame& actual, const FrameSpec& expected);
// The whole list, frame by frame; names the first frame that differs.
::testing::AssertionResult FramesAre(const std::vector<nican::CanFrame>& actual,
                                     const std::vector<FrameSpec>& expected);

// The frames the driver has sent on a bus, from the journal, oldest first.
std::vector<nican::CanFrame> DriverFrames(int bus);
// The journal's calls of one entry point, oldest first.
std::vector<nican::CallRecord> CallsOf(nican::EntryPoint entry);

}  // namespace tavrin::test
