// The driver stand-in as any caller sees it: through its eight entry points,
// with devices, journal and faults from its control side.
#include "platform/nican/nican.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/nican/control.h"
#include "tests/support/can_frames.h"
#include "tests/support/emulated_device.h"
#include "tests/support/engine_test.h"

namespace tavrin::nican {
namespace {

using test::DataFrame;
using test::DriverFrames;
using test::FrameIs;
using test::FramesAre;
using test::RemoteFrame;

uint32_t Configure(const char* name, std::vector<uint32_t> ids = {},
                   std::vector<uint32_t> values = {}) {
    return ncConfig(name, static_cast<uint32_t>(ids.size()), ids.data(), values.data());
}

uint32_t OpenConfigured(const char* name, std::vector<uint32_t> ids = {},
                        std::vector<uint32_t> values = {}) {
    uint32_t handle = 0;
    EXPECT_EQ(Configure(name, ids, values), kStatusSuccess) << name;
    EXPECT_EQ(ncOpenObject(name, &handle), kStatusSuccess) << name;
    return handle;
}

// Builds the 16-byte frame record that ncWrite takes on an interface. Bytes 0-3 hold the
// identifier, low byte first, byte 4 the remote flag and byte 5 the length. Data fills bytes 6 up
// to 13, and the rest stay 0. Example: id 0x185 gives bytes 0x85, 0x01, 0, 0. The length is not
// checked against the data, so a remote request of length 8 carries no data bytes.
uint32_t WriteFrame(uint32_t handle, uint32_t id, uint8_t remote, uint8_t length,
                    std::vector<uint8_t> data = {}) {
    uint8_t record[16] = {static_cast<uint8_t>(id),
                          static_cast<uint8_t>(id >> 8),
                          static_cast<uint8_t>(id >> 16),
                          static_cast<uint8_t>(id >> 24),
                          remote,
                          length};
    for (size_t i = 0; i < data.size() && i < 8; ++i) record[6 + i] = data[i];
    return ncWrite(handle, sizeof record, record);
}

Fault FaultOn(EntryPoint entry, uint32_t status, uint32_t handle = 0, std::string name = "",
              int count = 1) {
    Fault fault;
    fault.Entry = entry;
    fault.Status = status;
    fault.Handle = handle;
    fault.Name = std::move(name);
    fault.Count = count;
    return fault;
}

// Answers a remote request for 0x180 + node with a data frame of that identifier.
class AnsweringNode : public test::EmulatedDevice {
  public:
    // Listens on bus `bus`. `next` is the first data byte of the next answer.
    AnsweringNode(int bus, uint32_t node) : EmulatedDevice(bus), node_(node) {}
    uint8_t next = 0x10;

  protected:
    void OnFrame(const CanFrame& frame, std::vector<CanFrame>& answers) override {
        // The request is matched with | but answered with +. For node 5 both give 0x185, so the
        // answer carries the identifier that was asked for.
        if (frame.Remote && frame.Identifier == (0x180 | node_)) {
            answers.push_back(test::DataFrame(0x180 + node_, {next, 0x22, 0x33}));
            // Each answer's first byte is one more than the last (0x10, then 0x11), so a test can
            // tell which answer a read delivered.
            ++next;
        }
    }

  private:
    uint32_t node_;
};

class NicanStandIn : public test::EngineTest {};

TEST_F(NicanStandIn, EveryOpenNeedsItsConfigurationFirst) {
    uint32_t handle = 0;
    EXPECT_EQ(ncOpenObject("CAN0", &handle), kStatusNotConfigured);
    EXPECT_EQ(handle, 0u);
    handle = OpenConfigured("CAN0", {kAttrBaudRate}, {125000});
    EXPECT_NE(handle, 0u);
    // While the interface is open its configuration cannot change, and a second open of the same
    // name is refused without touching `again`.
    EXPECT_EQ(Configure("CAN0"), kStatusNotStopped);
    uint32_t again = 0;
    EXPECT_EQ(ncOpenObject("CAN0", &again), kStatusAlreadyOpen);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(ncCloseObject(handle), kStatusSuccess);
    // The configuration went with the open.
    EXPECT_EQ(ncOpenObject("CAN0", &again), kStatusNotConfigured);
    uint32_t value = 0;
    // Attributes given at configuration read back through ncGetAttribute once the object is open.
    handle = OpenConfigured("CAN1", {kAttrBaudRate, kAttrStartOnOpen}, {500000, 1});
    EXPECT_EQ(ncGetAttribute(handle, kAttrBaudRate, 4, &value), kStatusSuccess);
    EXPECT_EQ(value, 500000u);
}

TEST_F(NicanStandIn, NamesInterfacesAndCanObjects) {
    struct Case {
        const char* name;
        uint32_t status;
    };
    // Interfaces run from CAN0 to CAN3, and STD identifiers from 0 to 2047, the 11-bit standard
    // range. The long name whose digits come to 1 is refused as bad syntax, not read as STD1.
    const Case cases[] = {
        {"CAN0", kStatusSuccess},
        {"CAN3", kStatusSuccess},
        {"CAN0::STD0", kStatusSuccess},
        {"CAN2::STD2047", kStatusSuccess},
        {"CAN4", kStatusBadInterfaceName},
        {"can0", kStatusBadInterfaceName},
        {"CAN01", kStatusBadInterfaceName},
        {"CAN7::STD5", kStatusBadInterfaceName},
        {"CAN0::STD2048", kStatusBadObjectName},
        {"CAN0::STD99999", kStatusBadObjectName},
        {"CAN0::STD", kStatusBadObjectName},
        {"CAN0::STD-1", kStatusBadObjectName},
        {"CAN0::XTD5", kStatusBadObjectName},
        {"", kStatusBadNameSyntax},
        {"CAN0::STD1::STD2", kStatusBadNameSyntax},
        {"CAN0::STD00000000000000000000000000000000000000000000000000000000001",
         kStatusBadNameSyntax},
    };
    for (const auto& c : cases) EXPECT_EQ(Configure(c.name), c.status) << c.name;
    EXPECT_EQ(Configure(nullptr), kStatusBadParameter);
    uint32_t handle = 0;
    EXPECT_EQ(ncOpenObject(nullptr, &handle), kStatusBadParameter);
    EXPECT_EQ(ncOpenObject("CAN0", nullptr), kStatusBadParameter);
}

TEST_F(NicanStandIn, RefusesAttributesTheObjectLacks) {
    // An attribute the object kind lacks is a bad attribute. A transmit length of 9 is an
    // attribute the object has, with a value past the eight data bytes a frame holds, so it is a
    // bad parameter.
    EXPECT_EQ(Configure("CAN0", {kAttrObjPeriod}, {10}), kStatusBadAttribute);
    EXPECT_EQ(Configure("CAN0::STD5", {kAttrBaudRate}, {125000}), kStatusBadAttribute);
    EXPECT_EQ(Configure("CAN0::STD5", {kAttrObjTransmitLength}, {9}), kStatusBadParameter);
    EXPECT_EQ(ncConfig("CAN0", 2, nullptr, nullptr), kStatusBadParameter);
    uint32_t handle = OpenConfigured("CAN0::STD5", {kAttrObjTransmitLength}, {4});
    uint32_t value = 7;
    EXPECT_EQ(ncGetAttribute(handle, kAttrObjPeriod, 4, &value), kStatusBadAttribute);
    // A buffer of 2 bytes is too small for the 4-byte value, and a refused query leaves `value` as
    // it was (7).
    EXPECT_EQ(ncGetAttribute(handle, kAttrObjTransmitLength, 2, &value), kStatusBadParameter);
    EXPECT_EQ(value, 7u);
}

TEST_F(NicanStandIn, HandlesAreNeverZeroAndNeverReused) {
    std::set<uint32_t> seen;
    for (int round = 0; round < 20; ++round) {
        uint32_t net = OpenConfigured("CAN0");
        uint32_t obj = OpenConfigured("CAN0::STD389");
        EXPECT_NE(net, 0u);
        // insert returns false for a handle seen before, so any reuse over the 20 open/close
        // rounds fails here.
        EXPECT_TRUE(seen.insert(net).second);
        EXPECT_TRUE(seen.insert(obj).second);
        EXPECT_EQ(ncCloseObject(obj), kStatusSuccess);
        EXPECT_EQ(ncCloseObject(net), kStatusSuccess);
        // A closed handle names nothing any more.
        EXPECT_EQ(ncCloseObject(net), kStatusBadParameter);
        EXPECT_EQ(WriteFrame(net, 0x80, 0, 0), kStatusBadParameter);
        uint32_t state = 0;
        // `obj` was closed too, so the wait is refused before it waits at all.
        EXPECT_EQ(ncWaitForState(obj, kStateWriteSuccess, 10, &state), kStatusBadParameter);
    }
    EXPECT_EQ(ncCloseObject(0), kStatusBadParameter);
}

TEST_F(NicanStandIn, NothingAcknowledgesOnAnEmptyBus) {
    uint32_t net0 = OpenConfigured("CAN0");
    uint32_t obj0 = OpenConfigured("CAN0::STD517");
    // A device on bus 1 only; bus 0 has no device, so no frame written there is acknowledged.
    test::EmulatedDevice elsewhere(1);  // listens on another bus only
    EXPECT_EQ(WriteFrame(net0, 0x000, 0, 2, {1, 5}), kStatusNoAcknowledge);
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A CAN object takes just its eight data bytes; it sends them under its own identifier, 517 =
    // 0x205.
    EXPECT_EQ(ncWrite(obj0, 8, data), kStatusNoAcknowledge);
    // Unacknowledged frames are still journaled, both marked not acknowledged.
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0].Acknowledged);
    EXPECT_FALSE(frames[1].Acknowledged);
    EXPECT_TRUE(FramesAre(DriverFrames(0),
                          {DataFrame(0x000, {1, 5}), DataFrame(0x205, {1, 2, 3, 4, 5, 6, 7, 8})}));
    EXPECT_TRUE(elsewhere.Received().empty());
}

TEST_F(NicanStandIn, DevicesSeeFramesAndTheirAnswersReadNewThenOld) {
    AnsweringNode node(0, 5);
    uint32_t net = OpenConfigured("CAN0");
    uint32_t obj = OpenConfigured("CAN0::STD389", {kAttrObjReceiveLength}, {8});
    uint8_t timed[16];
    uint32_t state = 99;
    // Before any frame the slot reads as old data and the read state is not reached.
    EXPECT_EQ(ncWaitForState(obj, 0x11, 50, &state), kStatusTimeout);
    EXPECT_EQ(state, kStateWriteSuccess);
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData);

    // A remote request for 0x185 of length 8. The node answers with three bytes, and that answer
    // is what reaches STD389 (389 = 0x185).
    EXPECT_EQ(WriteFrame(net, 0x185, 1, 8), kStatusSuccess);
    ASSERT_EQ(node.Received().size(), 1u);
    EXPECT_TRUE(FrameIs(node.Received()[0], RemoteFrame(0x185, 8)));
    EXPECT_EQ(ncWaitForState(obj, 0x11, 50, &state), kStatusSuccess);
    EXPECT_EQ(state, kStateReadAvailable | kStateWriteSuccess);
    // The answer has three data bytes: it reads as new, and the length query tells 3.
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusSuccess);
    uint32_t length = 0;
    EXPECT_EQ(ncGetLastReadLength(obj, &length), kStatusSuccess);
    EXPECT_EQ(length, 3u);
    const uint8_t first[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x22, 0x33, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(timed + 8, timed + 16), std::vector<uint8_t>(first + 8, first + 16));
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData);
    EXPECT_EQ(timed[8], 0x10);
    // Once read, the slot no longer counts as available, so the same wait now times out.
    EXPECT_EQ(ncWaitForState(obj, 0x11, 50, &state), kStatusTimeout);

    // The next answer is new again; frames of other identifiers do not reach the object.
    EXPECT_EQ(WriteFrame(net, 0x186, 1, 8), kStatusSuccess);
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData);
    EXPECT_EQ(WriteFrame(net, 0x185, 1, 8), kStatusSuccess);
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusSuccess);
    EXPECT_EQ(timed[8], 0x11);

    auto frames = Frames();
    // Frames are: request 0x185, its answer, request 0x186, request 0x185 again, its answer. That
    // puts the last answer at index 4.
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[1].Source, FrameSource::Device);
    EXPECT_TRUE(FrameIs(frames[1].Frame, DataFrame(0x185, {0x10, 0x22, 0x33})));
    EXPECT_TRUE(frames[0].Acknowledged);
    EXPECT_LT(frames[0].Sequence, frames[1].Sequence);
    uint64_t stamp = 0;
    // The stamp is little-endian in bytes 0-7 and equals the delivering frame's journal sequence.
    for (int i = 0; i < 8; ++i) stamp |= static_cast<uint64_t>(timed[i]) << 8 * i;
    EXPECT_EQ(stamp, frames[4].Sequence);  // the last answer's
}

TEST_F(NicanStandIn, CanObjectsSendTheirIdentifierWithTheirLength) {
    test::EmulatedDevice device(2);
    // 773 = 0x305. Transmit length 3 cuts the 8-byte write to 9, 8, 7. STD1 has no transmit length
    // set and sends all eight bytes.
    uint32_t obj = OpenConfigured("CAN2::STD773", {kAttrObjTransmitLength}, {3});
    uint32_t full = OpenConfigured("CAN2::STD1");
    uint8_t data[16] = {9, 8, 7, 6, 5, 4, 3, 2};
    EXPECT_EQ(ncWrite(obj, 8, data), kStatusSuccess);
    EXPECT_EQ(ncWrite(full, 8, data), kStatusSuccess);
    // A 16-byte write to a CAN object is refused; only 8 fits.
    EXPECT_EQ(ncWrite(obj, 16, data), kStatusBadParameter);
    EXPECT_TRUE(FramesAre(device.Received(), {DataFrame(0x305, {9, 8, 7}),
                                              DataFrame(0x001, {9, 8, 7, 6, 5, 4, 3, 2})}));
}

TEST_F(NicanStandIn, RefusesBadFrameRecordsAndCalls) {
    test::EmulatedDevice device(0);
    uint32_t net = OpenConfigured("CAN0");
    // 0x800 is one past the 11-bit maximum, 9 is past eight data bytes, and 2 is neither data (0)
    // nor remote (1).
    EXPECT_EQ(WriteFrame(net, 0x800, 0, 8), kStatusBadParameter);
    EXPECT_EQ(WriteFrame(net, 0x100, 0, 9), kStatusBadParameter);
    EXPECT_EQ(WriteFrame(net, 0x100, 2, 8), kStatusBadParameter);
    uint8_t record[16] = {};
    EXPECT_EQ(ncWrite(net, 8, record), kStatusBadParameter);
    EXPECT_EQ(ncWrite(net, 16, nullptr), kStatusBadParameter);
    EXPECT_EQ(ncRead(net, 16, record), kStatusNotSupported);
    EXPECT_EQ(ncAction(net, 0x12345678, 0), kStatusBadParameter);
    EXPECT_TRUE(device.Received().empty());
    // 0x7FF, the largest standard identifier, is accepted, so the refusals above come from the
    // values, not from the interface.
    EXPECT_EQ(WriteFrame(net, 0x7FF, 0, 0), kStatusSuccess);
}

TEST_F(NicanStandIn, WritesHeldPendingUntilStopped) {
    uint32_t obj = OpenConfigured("CAN0::STD517");
    uint32_t value = 9;
    EXPECT_EQ(ncGetAttribute(obj, kAttrWritesPending, 4, &value), kStatusSuccess);
    EXPECT_EQ(value, 0u);
    // The held count is the number of queries that report a write pending: 2 gives 1, 1, then 0.
    HoldWritesPending(obj, 2);
    EXPECT_EQ(ncGetAttribute(obj, kAttrWritesPending, 4, &value), kStatusSuccess);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(ncGetAttribute(obj, kAttrWritesPending, 4, &value), kStatusSuccess);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(ncGetAttribute(obj, kAttrWritesPending, 4, &value), kStatusSuccess);
    EXPECT_EQ(value, 0u);
    HoldWritesPending(obj, 100);
    // Stopping the object drops the rest of the held count (98 left here), so after the restart
    // nothing is pending.
    EXPECT_EQ(ncAction(obj, kOpStop, 0), kStatusSuccess);
    EXPECT_EQ(ncAction(obj, kOpStart, 0), kStatusSuccess);
    EXPECT_EQ(ncGetAttribute(obj, kAttrWritesPending, 4, &value), kStatusSuccess);
    EXPECT_EQ(value, 0u);
}

TEST_F(NicanStandIn, InjectedStatusesReplaceTheNextMatchingCall) {
    test::EmulatedDevice device(0);
    uint32_t net = OpenConfigured("CAN0");
    uint32_t obj = OpenConfigured("CAN0::STD389");
    uint32_t other = OpenConfigured("CAN0::STD390");
    const uint32_t kInjected = 0x80000008;
    uint32_t handle = 0, state = 0, value = 0;
    uint8_t bytes[16] = {};

    // Each entry point, with the evidence that the call did nothing else.
    InjectFault(FaultOn(EntryPoint::Config, kInjected));
    EXPECT_EQ(Configure("CAN1"), kInjected);
    EXPECT_EQ(ncOpenObject("CAN1", &handle), kStatusNotConfigured);
    EXPECT_EQ(Configure("CAN1"), kStatusSuccess);
    InjectFault(FaultOn(EntryPoint::OpenObject, kInjected));
    EXPECT_EQ(ncOpenObject("CAN1", &handle), kInjected);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(ncOpenObject("CAN1", &handle), kStatusSuccess);
    InjectFault(FaultOn(EntryPoint::CloseObject, kInjected));
    // The injected close did not close the handle, so the real close that follows succeeds.
    EXPECT_EQ(ncCloseObject(handle), kInjected);
    EXPECT_EQ(ncCloseObject(handle), kStatusSuccess);
    InjectFault(FaultOn(EntryPoint::Write, kInjected));
    EXPECT_EQ(WriteFrame(net, 0x80, 0, 0), kInjected);
    EXPECT_TRUE(device.Received().empty());
    InjectFault(FaultOn(EntryPoint::Read, kStatusOldData));
    EXPECT_EQ(ncRead(obj, 16, bytes), kStatusOldData);
    InjectFault(FaultOn(EntryPoint::WaitForState, 6));
    EXPECT_EQ(ncWaitForState(obj, 2, 100, &state), 6u);
    InjectFault(FaultOn(EntryPoint::GetAttribute, kInjected));
    value = 5;
    EXPECT_EQ(ncGetAttribute(obj, kAttrWritesPending, 4, &value), kInjected);
    EXPECT_EQ(value, 5u);
    InjectFault(FaultOn(EntryPoint::Action, kInjected));
    EXPECT_EQ(ncAction(obj, kOpStop, 0), kInjected);
    EXPECT_EQ(ncAction(obj, kOpStop, 0), kStatusSuccess);

    // Aimed at one object, for a count of calls.
    InjectFault(FaultOn(EntryPoint::Write, kStatusNoAcknowledge, obj, "", 2));
    uint8_t data[8] = {};
    EXPECT_EQ(ncWrite(other, 8, data), kStatusSuccess);
    EXPECT_EQ(ncWrite(obj, 8, data), kStatusNoAcknowledge);
    EXPECT_EQ(ncWrite(obj, 8, data), kStatusNoAcknowledge);
    EXPECT_EQ(ncWrite(obj, 8, data), kStatusSuccess);
    // Limited by name: CAN3's configuration passes, and only CAN2's takes the fault.
    InjectFault(FaultOn(EntryPoint::Config, kInjected, 0, "CAN2"));
    EXPECT_EQ(Configure("CAN3"), kStatusSuccess);
    EXPECT_EQ(Configure("CAN2"), kInjected);
    ClearFaults();

    auto calls = Calls();
    int injected = 0;
    for (const auto& call : calls) injected += call.Injected ? 1 : 0;
    // Eight single faults, the two aimed writes and the named configuration make 11 journaled
    // calls marked injected.
    EXPECT_EQ(injected, 11);
}

TEST_F(NicanStandIn, JournalKeepsEachCallAsMade) {
    uint32_t net = OpenConfigured("CAN0", {kAttrBaudRate, kAttrStartOnOpen}, {125000, 1});
    uint32_t state = 0;
    ncWaitForState(net, 2, 100, &state);
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Entry, EntryPoint::Config);
    EXPECT_EQ(calls[0].Name, "CAN0");
    EXPECT_EQ(calls[0].Ids, (std::vector<uint32_t>{kAttrBaudRate, kAttrStartOnOpen}));
    EXPECT_EQ(calls[0].Values, (std::vector<uint32_t>{125000, 1}));
    EXPECT_EQ(calls[1].Entry, EntryPoint::OpenObject);
    EXPECT_EQ(calls[1].Handle, net);
    EXPECT_EQ(calls[2].Entry, EntryPoint::WaitForState);
    // The journal names the interface behind the handle the wait was given.
    EXPECT_EQ(calls[2].Name, "CAN0");
    EXPECT_EQ(calls[2].Desired, 2u);
    EXPECT_EQ(calls[2].TimeoutMs, 100u);
    EXPECT_EQ(calls[2].Status, kStatusSuccess);
    ClearJournal();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(NicanStandIn, ResetGoesBackToTheStateAtLoadAndKeepsTheDevices) {
    AnsweringNode node(0, 5);
    uint32_t net = OpenConfigured("CAN0");
    uint32_t obj = OpenConfigured("CAN0::STD389");
    EXPECT_EQ(Configure("CAN1"), kStatusSuccess);  // configured, never opened
    InjectFault(FaultOn(EntryPoint::Config, kStatusTimeout, 0, "CAN2"));
    EXPECT_EQ(WriteFrame(net, 0x185, 1, 3), kStatusSuccess);

    // The reset drops journal, frames, open objects, configurations and faults. The AnsweringNode
    // stays attached to bus 0.
    ResetStandIn();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Frames().empty());
    uint32_t state = 0;
    // The handle from before the reset names nothing any more.
    EXPECT_EQ(ncWaitForState(obj, kStateReadAvailable, 0, &state), kStatusBadParameter);
    uint32_t handle = 0;
    EXPECT_EQ(ncOpenObject("CAN1", &handle), kStatusNotConfigured);
    EXPECT_EQ(Configure("CAN2"), kStatusSuccess) << "the fault went with the reset";
    // Handles count from 1 again, and the device still answers.
    EXPECT_EQ(OpenConfigured("CAN0"), 1u);
    uint32_t again = OpenConfigured("CAN0::STD389");
    // With a timeout of 0 the wait returns at once: a timeout before the request, success after
    // it.
    EXPECT_EQ(ncWaitForState(again, kStateReadAvailable, 0, &state), kStatusTimeout);
    EXPECT_EQ(WriteFrame(1, 0x185, 1, 3), kStatusSuccess);
    EXPECT_EQ(ncWaitForState(again, kStateReadAvailable, 0, &state), kStatusSuccess);
    // Journal sequence numbers also restart at 1.
    EXPECT_EQ(Calls().front().Sequence, 1u);
}

}  // namespace
}  // namespace tavrin::nican
