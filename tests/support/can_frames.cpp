#include "tests/support/can_frames.h"

#include <cstdio>

namespace tavrin::test {

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace

::testing::AssertionResult FrameIs(const nican::CanFrame& actual, const nican::CanFrame& expected) {
    if (actual.Identifier != expected.Identifier) {
        return ::testing::AssertionFailure() << "identifier is " << Hex(actual.Identifier)
                                             << ", expected " << Hex(expected.Identifier);
    }
    if (actual.Remote != expected.Remote) {
        return ::testing::AssertionFailure()
               << "frame " << Hex(actual.Identifier) << " is a "
               << (actual.Remote ? "remote" : "data") << " frame, expected a "
               << (expected.Remote ? "remote" : "data") << " frame";
    }
    if (actual.Length != expected.Length) {
        return ::testing::AssertionFailure()
               << "frame " << Hex(actual.Identifier) << " has length " << int(actual.Length)
               << ", expected " << int(expected.Length);
    }
    if (expected.Remote) return ::testing::AssertionSuccess();
    for (size_t i = 0; i < expected.Length && i < 8; ++i) {
        uint8_t want = expected.Data[i];
        if (actual.Data[i] != want) {
            return ::testing::AssertionFailure()
                   << "frame " << Hex(actual.Identifier) << " data byte " << i << " is "
                   << Hex(actual.Data[i]) << ", expected " << Hex(want);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FramesAre(const std::vector<nican::CanFrame>& actual,
                                     const std::vector<nican::CanFrame>& expected) {
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        auto result = FrameIs(actual[i], expected[i]);
        if (!result)
            return ::testing::AssertionFailure() << "frame " << i << ": " << result.message();
    }
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " frames, expected " << expected.size();
    }
    return ::testing::AssertionSuccess();
}

std::vector<nican::CanFrame> DriverFrames(int bus) {
    std::vector<nican::CanFrame> frames;
    for (const auto& record : nican::Frames()) {
        if (record.Bus == bus && record.Source == nican::FrameSource::Driver) {
            frames.push_back(record.Frame);
        }
    }
    return frames;
}

std::vector<nican::CallRecord> CallsOf(nican::EntryPoint entry) {
    std::vector<nican::CallRecord> calls;
    for (const auto& call : nican::Calls()) {
        if (call.Entry == entry) calls.push_back(call);
    }
    return calls;
}

}  // namespace tavrin::test
