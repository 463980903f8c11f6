/*
 * Compares the driver's frames against expected ones field by field and pulls frames, calls and
 * open objects out of the nican journal. The journal is read in order, oldest first, so every
 * result keeps that order. Failures come back as gtest AssertionResults whose message names the
 * first difference.
 */
#include "tests/support/can_frames.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tavrin::test {

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    // Sixteen characters hold "0x" plus up to eight hex digits of a 32-bit value and the
    // terminator.
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace

::testing::AssertionResult FrameIs(const nican::CanFrame& actual, const nican::CanFrame& expected) {
    // Fields are checked in a fixed order (identifier, remote flag, length, then data), and the
    // first mismatch is reported and ends the check.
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
    // A remote frame carries no data, so once identifier, flag and length agree its data bytes are
    // not compared.
    if (expected.Remote) return ::testing::AssertionSuccess();
    // The data comparison stops at eight bytes even if Length says more, so an oversized length
    // never reads past a classic CAN payload.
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
    // Only the common prefix is compared first, so a wrong frame is reported ahead of a wrong
    // count. If three frames arrive where two are expected and the first two match, the message is
    // "3 frames, expected 2".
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
    // Only frames the journal marks as coming from the driver are kept, so frames the emulated
    // devices put on the bus are left out.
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

// A handle of zero is what the name overload and callers that omit it pass, and Count says how
// many calls take the fault.
nican::Fault FaultOn(nican::EntryPoint entry, uint32_t status, uint32_t handle, int count) {
    nican::Fault fault;
    fault.Entry = entry;
    fault.Status = status;
    fault.Handle = handle;
    fault.Count = count;
    return fault;
}

nican::Fault FaultOn(nican::EntryPoint entry, uint32_t status, const std::string& name) {
    // It uses the default handle 0 and count 1, so the fault applies once, to the object with this
    // name.
    nican::Fault fault = FaultOn(entry, status);
    fault.Name = name;
    return fault;
}

std::vector<std::string> ObjectsLeftOpen() {
    std::vector<std::pair<uint32_t, std::string>> open;  // handle, name
    for (const auto& call : nican::Calls()) {
        // Failed opens and closes are skipped, so a refused open never shows as left open and a
        // failed close does not remove one.
        if (call.Status != nican::kStatusSuccess) continue;
        if (call.Entry == nican::EntryPoint::OpenObject) {
            open.emplace_back(call.Handle, call.Name);
        } else if (call.Entry == nican::EntryPoint::CloseObject) {
            // Closing removes every entry with that handle, so a handle reused after a close is
            // tracked afresh. For example, open A on 5, close 5 and open B on 5 gives ["B"].
            std::erase_if(open, [&call](const auto& entry) { return entry.first == call.Handle; });
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : open) names.push_back(entry.second);
    return names;
}

// This counts only opens refused with kStatusAlreadyOpen, and other failure statuses are not
// included.
int OpensRefusedAsOpen() {
    auto calls = CallsOf(nican::EntryPoint::OpenObject);
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.Status == nican::kStatusAlreadyOpen;
    }));
}

}  // namespace tavrin::test
