/*
 * Tests the port-numbered CAN entry points: opening and closing one interface per port, opening
 * one object per node into OldObjTab, and sending any frame. Each test checks the driver's
 * journal, the stored handles and the frames emulated devices receive; bad ports, nodes and
 * lengths are refused before any driver call.
 */
#include "drivers/nican/legacy_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "drivers/nican/nican_status.h"
#include "engine/model/tables.h"
#include "platform/nican/control.h"
#include "tests/support/can_frames.h"
#include "tests/support/emulated_device.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::CallsOf;
using test::DataFrame;
using test::FramesAre;
using test::RemoteFrame;

class LegacyPort : public test::EngineTest {};

TEST_F(LegacyPort, OpensFixedInterfacesAtTheirBitRates) {
    // The first configured value is the bit rate LegacyBitRate gives: 300 is not a listed rate, so
    // port 0 gets 0.
    EXPECT_EQ(OpenNIcanPort(2, 125), 0);
    EXPECT_EQ(OpenNIcanPort(0, 300), 0);
    auto configs = CallsOf(EntryPoint::Config);
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].Name, "CAN2");
    EXPECT_EQ(configs[0].Ids,
              (std::vector<uint32_t>{0x80000007, 0x80000006, 0x80000013, 0x80000014, 0x80010001,
                                     0x80010002, 0x80010003, 0x80010004}));
    EXPECT_EQ(configs[0].Values,
              (std::vector<uint32_t>{125000, 1, 250, 0, 0xCFFFFFFF, 0, 0xCFFFFFFF, 0}));
    EXPECT_EQ(configs[1].Name, "CAN0");
    EXPECT_EQ(configs[1].Values[0], 0u);
    EXPECT_NE(GlobalObj[2], 0u);
    EXPECT_EQ(CallsOf(EntryPoint::OpenObject)[0].Handle, GlobalObj[2]);
    EXPECT_EQ(CloseNIcanGlobalObj(2), 0);
    // A second close of the same port is refused by the driver and comes back as index 37.
    EXPECT_EQ(CloseNIcanGlobalObj(2), 37);

    const int32_t rates[][2] = {{50, 50000},   {100, 100000}, {125, 125000},
                                {250, 250000}, {500, 500000}, {1000, 1000000},
                                {0, 0},        {-125, 0},     {20, 0}};
    // Only the six listed kbit/s rates convert, times 1000; anything else gives 0.
    for (const auto& r : rates) EXPECT_EQ(LegacyBitRate(r[0]), static_cast<uint32_t>(r[1]));

    nican::ClearJournal();
    EXPECT_EQ(OpenNIcanPort(4, 125), kIndexBadArgument);
    EXPECT_EQ(OpenNIcanPort(-1, 125), kIndexBadArgument);
    EXPECT_EQ(CloseNIcanGlobalObj(4), kIndexBadArgument);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(LegacyPort, OneObjectPerNode) {
    EXPECT_EQ(OpenNIcanStdObj(1, 0x180, 5, 0), 0);
    EXPECT_EQ(OpenNIcanStdObj(3, 0x200, 0x7F, 1), 0);
    EXPECT_EQ(OpenNIcanStdObj(7, 0x280, 0x85, 1), kIndexBadArgument);  // node 133
    auto configs = CallsOf(EntryPoint::Config);
    ASSERT_EQ(configs.size(), 2u);
    // Names are the interface, STD and the decimal identifier: 0x180|5 = 0x185 = 389. A last
    // argument of 0 configures no attributes, 1 configures five.
    EXPECT_EQ(configs[0].Name, "CAN1::STD389");
    EXPECT_TRUE(configs[0].Ids.empty());
    EXPECT_EQ(configs[1].Name, "CAN3::STD639");
    EXPECT_EQ(configs[1].Values, (std::vector<uint32_t>{1, 2, 0, 0, 8}));
    EXPECT_NE(OldObjTab[5], 0u);
    EXPECT_NE(OldObjTab[0x7F], 0u);

    // Another port names CAN0; code and node are ORed.
    EXPECT_EQ(OpenNIcanStdObj(9, 0x185, 0x03, 1), 0);
    // 0x185|0x03 is 0x187, 391; adding would give 392.
    EXPECT_EQ(CallsOf(EntryPoint::Config).back().Name, "CAN0::STD391");

    // The close ignores the driver's answer and keeps the slot.
    uint32_t handle = OldObjTab[5];
    EXPECT_EQ(CloseNIcanStdObj(5), 0);
    EXPECT_EQ(CloseNIcanStdObj(5), 0);
    EXPECT_EQ(OldObjTab[5], handle);
    auto closes = CallsOf(EntryPoint::CloseObject);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[1].Status, nican::kStatusBadParameter);

    // A failing configuration is returned before any open.
    nican::ClearJournal();
    EXPECT_EQ(OpenNIcanStdObj(1, 0x180, 6, 0), 0);
    EXPECT_EQ(OpenNIcanStdObj(1, 0x180, 6, 0), 49);  // configured while open
    EXPECT_EQ(CallsOf(EntryPoint::OpenObject).size(), 1u);
    // Nodes take 7 bits, so 128 and -1 are refused as 0x85 was.
    EXPECT_EQ(OpenNIcanStdObj(1, 0x180, 128, 0), kIndexBadArgument);
    EXPECT_EQ(OpenNIcanStdObj(1, 0x180, -1, 0), kIndexBadArgument);
    EXPECT_EQ(CloseNIcanStdObj(128), kIndexBadArgument);
}

TEST_F(LegacyPort, SendsAnyFrame) {
    ASSERT_EQ(OpenNIcanPort(0, 125), 0);
    ASSERT_EQ(OpenNIcanPort(1, 125), 0);
    test::EmulatedDevice bus0(0);
    test::EmulatedDevice bus1(1);
    // The identifier is the code ORed with the node's low 7 bits; data is the first word then the
    // second, each least significant byte first, so 0x01020340 goes out as 40 03 02 01.
    EXPECT_EQ(SendAnyFrame(0, 0x600, 3, 8, 0x01020340, 0x05060708), 0);
    // 0x85 masks to 5, giving 0x205, and length 3 sends the first word's three low bytes.
    EXPECT_EQ(SendAnyFrame(0, 0x200, 0x85, 3, 0x01020304, 0x05060708), 0);
    // Length 0 sends a remote frame instead of data.
    EXPECT_EQ(SendAnyFrame(0, 0x7FF, 0xFF, 0, 0x11111111, 0x22222222), 0);
    EXPECT_TRUE(FramesAre(bus0.Received(),
                          {
                              DataFrame(0x603, {0x40, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05}),
                              DataFrame(0x205, {0x04, 0x03, 0x02}),
                              RemoteFrame(0x7FF, 0),
                          }));
    // A negative length sends a remote frame of that length: -8 gives 8.
    EXPECT_EQ(SendAnyFrame(1, 0x180, 4, -8, 0, 0), 0);
    EXPECT_TRUE(FramesAre(bus1.Received(), {RemoteFrame(0x184, 8)}));

    nican::ClearJournal();
    EXPECT_EQ(SendAnyFrame(1, 0x180, 4, -9, 0, 0), kIndexBadArgument);
    EXPECT_EQ(SendAnyFrame(1, 0x180, 4, 9, 0, 0), kIndexBadArgument);
    EXPECT_EQ(SendAnyFrame(4, 0x180, 4, 8, 0, 0), kIndexBadArgument);
    EXPECT_TRUE(nican::Calls().empty());
    // Nothing on bus 2's interface: its handle is still 0, which the driver refuses.
    EXPECT_EQ(SendAnyFrame(2, 0x180, 4, 8, 0, 0), 37);
}

}  // namespace
}  // namespace tavrin
