// Test set-up of the CANopen I/O node back end: a real (not simulated) host
// with one "KAVRA" "VORQ" unit of two bytes a channel and eight a fragment on
// port 0 of node 0 ("CAN0"), node id 5, and the emulated node on that bus.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "drivers/vorq/vorq.h"
#include "engine/model/host_init.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "engine/operations/node_unit_ops.h"
#include "engine/requests/system_setup.h"
#include "platform/clock/clock.h"
#include "platform/nican/control.h"
#include "tavrin.h"
#include "tests/support/can_frames.h"
#include "tests/support/canopen_node.h"
#include "tests/support/config_writer.h"
#include "tests/support/emulated_device.h"
#include "tests/support/export_request.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {

inline constexpr int32_t kVorqUnit = 2;  // port 0, unit 2: unit record 2
inline constexpr uint8_t kVorqNode = 5;
inline constexpr int kBus = 0;

// Records the time of every frame the driver sends on a bus.
class FrameClock : public EmulatedDevice {
  public:
    explicit FrameClock(int bus) : EmulatedDevice(bus) {}
    std::vector<int64_t> Times;

  protected:
    void OnFrame(const nican::CanFrame&, std::vector<nican::CanFrame>&) override {
        Times.push_back(platform::MonotonicMs());
    }
};

// Makes the driver's writes fail once `frames` driver frames have passed: the
// next `count` ncWrite calls answer `status`.
class FailWritesAfter : public EmulatedDevice {
  public:
    FailWritesAfter(int bus, int frames, uint32_t status, int count = 1)
        : EmulatedDevice(bus), left_(frames), status_(status), count_(count) {
        if (left_ == 0) Arm();
    }

  protected:
    void OnFrame(const nican::CanFrame&, std::vector<nican::CanFrame>&) override {
        if (left_ > 0 && --left_ == 0) Arm();
    }

  private:
    void Arm() const {
        nican::Fault fault;
        fault.Entry = nican::EntryPoint::Write;
        fault.Status = status_;
        fault.Count = count_;
        nican::InjectFault(fault);
    }
    int left_;
    uint32_t status_;
    int count_;
};

class VorqTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        EnsureSystemSetUp();
        Config().Write();
        ASSERT_EQ(InitDCShost(0), 0);
        node_.emplace(kBus, kVorqNode);
    }

    // The system: host 0 real, TimeoutSec 5; node 0 "NatInstr" at 1 Mbit/s;
    // port 1 off the system (a ready port without a CAN unit has no interface
    // for the scan's SYNC); the unit with channels 0, 64 and 65 read and
    // written (0x54), 1-62 periodic, 63 an event channel.
    virtual ConfigWriter Config() const {
        ConfigWriter cfg;
        cfg.Host.TimeoutSec = 5;
        NodeConfig node{.Node = 0};
        node.Port0.Baud = node.Port1.Baud = 1000000;
        node.Port1.Psts = 0;
        cfg.Node(node);
        auto unit = cfg.Unit(VorqUnitConfig(0, kVorqUnit, kVorqNode));
        cfg.Chans(unit, 0, 1, {.Csts = 0x54});
        cfg.Chans(unit, 1, 62, {.Csts = 0x44});
        cfg.Chans(unit, 63, 1, {.Csts = 0x84});
        cfg.Chans(unit, 64, 2, {.Csts = 0x54});
        cfg.Limit(1, 0, 1, 30000, 60000, 65000);
        return cfg;
    }

    // A configured "KAVRA" "VORQ" unit with node id `nodeId`, two bytes a
    // channel and eight a fragment, full scale 5000 mV.
    static UnitConfig VorqUnitConfig(int32_t port, int32_t unit, uint32_t nodeId) {
        return {.Port = port,
                .Unit = unit,
                .Manf = "KAVRA",
                .Prod = "VORQ",
                .Iden = nodeId,
                .Usts = 0x54,
                .ChanBytes = 2,
                .FragBytes = 8,
                .FullScale = 5000};
    }

    // Port and unit up through the operations, and a fresh journal.
    void BringUp() {
        ASSERT_EQ(InitDCSnode(0, 0, 0), 0);
        ASSERT_EQ(InitDCSunit(0, 0, 0, kVorqUnit), 0);
        nican::ClearJournal();
        node_->ClearReceived();
    }

    // A SYNC frame on port 0, as the channel scan sends it.
    static void Sync() {
        GlobalObj[0] = PortTab[0].Handle;
        ASSERT_EQ(SendOpenFrame(0, 0x80, 0, 0, 0, 0, 0, 0), 0);
    }

    static UnitRec& Unit() { return UnitTab[kVorqUnit]; }
    static uint32_t Object(int code) { return UnitCanObj[kVorqUnit][code >> 7]; }

    std::optional<EmulatedCanopenNode> node_;
};

}  // namespace tavrin::test
