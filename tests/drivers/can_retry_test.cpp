// A start that fails on node 0's second CAN port, on a host that does not
// simulate, and the host's usual ways back: the system closed (SystStat 0) or
// the node closed (ClosNode), then started again once the cause is gone. Also
// closes the driver refused, and a system that a ClosNode or an InitHost
// closed under a start that failed or under a running system.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/tables.h"
#include "engine/operations/system_state.h"
#include "platform/nican/control.h"
#include "platform/nican/nican.h"
#include "tavrin.h"
#include "tests/support/can_frames.h"
#include "tests/support/config_writer.h"
#include "tests/support/emulated_io_module.h"
#include "tests/support/export_request.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::EmulatedIoModule;
using test::Request;
using test::SystStat;

constexpr int32_t NA = 100;  // a level the request does not address
constexpr int32_t kInitHost = 16, kTakeData = 56, kClosUnit = 80, kClosNode = 84;

enum class Cause { OpenRefused, ConfigRefused, Misnamed };
enum class Recovery { SystStat0, ClosNode };

struct RetryCase {
    const char* Name;
    Cause Why;
    Recovery Back;
};
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.Name;
}

// Node 0 "NatInstr": a digital module on each port (node ids 6 and 7), inputs
// 0-2 read periodically.
class CanRetryTest : public test::TempDirTest {
  protected:
    static void WriteSystem(const char* port1Name) {
        test::ConfigWriter cfg;
        test::NodeConfig node{.Node = 0};
        node.Port1.Name = port1Name;
        cfg.Node(node);
        for (int32_t p : {0, 1}) {
            auto unit = cfg.Unit({.Port = p,
                                  .Unit = p,
                                  .Prod = "XIO-D",
                                  .Iden = static_cast<uint32_t>(6 + p),
                                  .Usts = 0x54});
            cfg.Chans(unit, 0, 3, {.Csts = 0x44, .Formula = 1, .LimitNo = 1})
                .Chans(unit, 8, 3, {.Csts = 0x14});
        }
        cfg.Limit(1, 0, 10, 100, 200, 250);
        cfg.Write();
    }

    // The interfaces the journal shows opened and closed, by name.
    static std::vector<std::string> InterfaceCalls(EntryPoint entry) {
        std::vector<std::string> names;
        for (const auto& call : test::CallsOf(entry)) {
            if (call.Status == nican::kStatusSuccess && call.Name.find("::") == std::string::npos) {
                names.push_back(call.Name);
            }
        }
        return names;
    }
    // Every interface and object the journal shows opened (or closed), by
    // name, sorted.
    static std::vector<std::string> SortedNames(EntryPoint entry) {
        std::vector<std::string> names;
        for (const auto& call : test::CallsOf(entry)) {
            if (call.Status == nican::kStatusSuccess) names.push_back(call.Name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Both modules' input 1, read through the requests.
    static void ExpectBothPortsRead() {
        const test::Reply port0 = Request(kTakeData, 0, 0, 0, 0, 1, 0);
        EXPECT_EQ(port0.Error, 0);
        EXPECT_FLOAT_EQ(port0.Value, 42.0f);
        const test::Reply port1 = Request(kTakeData, 0, 0, 1, 1, 1, 0);
        EXPECT_EQ(port1.Error, 0);
        EXPECT_FLOAT_EQ(port1.Value, 17.0f);
    }
};

class CanRetryCaseTest : public CanRetryTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(CanRetryCaseTest, AFailedStartIsRetriedOnceTheCauseIsGone) {
    const RetryCase& c = GetParam();
    EmulatedIoModule first(0, 6, EmulatedIoModule::Kind::Digital);
    EmulatedIoModule second(1, 7, EmulatedIoModule::Kind::Digital);
    first.SetInput(1, 42);
    WriteSystem(c.Why == Cause::Misnamed ? "CAN7" : "CAN1");
    if (c.Why == Cause::OpenRefused) {
        nican::InjectFault(
            test::FaultOn(EntryPoint::OpenObject, nican::kStatusDriverError, "CAN1"));
    } else if (c.Why == Cause::ConfigRefused) {
        nican::InjectFault(test::FaultOn(EntryPoint::Config, nican::kStatusDriverError, "CAN1"));
    }

    const int32_t failed = SystStat(8).Error;
    EXPECT_EQ(failed & 0xFFFFF000, 0x116000) << std::hex << failed;
    // What the failed pass leaves: port 0 open and ready, port 1 configured.
    EXPECT_EQ(SystStatus & 0xFF, 1u);
    EXPECT_EQ(PortTab[0].Open, 1);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[0]), kStateReady);
    EXPECT_EQ(PortTab[1].Open, 0);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[1]), kStateConfigured);
    EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN0"});

    if (c.Why == Cause::Misnamed) WriteSystem("CAN1");
    if (c.Back == Recovery::SystStat0) {
        EXPECT_EQ(SystStat(0).Error, 0);
    } else {
        EXPECT_EQ(Request(kClosNode, 0, 0, NA, NA, NA, 0).Error, 0);
        EXPECT_TRUE(test::ObjectsLeftOpen().empty()) << "ClosNode closed port 0 at once";
    }

    ASSERT_EQ(SystStat(8).Error, 0);
    EXPECT_EQ(SystStatus & 0xFF, 8u);
    const test::Reply r = Request(kTakeData, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(r.Error, 0);
    EXPECT_FLOAT_EQ(r.Value, 42.0f);

    ASSERT_EQ(SystStat(0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
    const std::vector<std::string> opened = InterfaceCalls(EntryPoint::OpenObject);
    EXPECT_EQ(opened, (std::vector<std::string>{"CAN0", "CAN0", "CAN1"}));
    std::vector<std::string> closed = InterfaceCalls(EntryPoint::CloseObject);
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (std::vector<std::string>{"CAN0", "CAN0", "CAN1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Retry, CanRetryCaseTest,
    ::testing::Values(
        RetryCase{"OpenRefusedThenSystStat0", Cause::OpenRefused, Recovery::SystStat0},
        RetryCase{"OpenRefusedThenClosNode", Cause::OpenRefused, Recovery::ClosNode},
        RetryCase{"ConfigRefusedThenSystStat0", Cause::ConfigRefused, Recovery::SystStat0},
        RetryCase{"ConfigRefusedThenClosNode", Cause::ConfigRefused, Recovery::ClosNode},
        RetryCase{"MisnamedThenSystStat0", Cause::Misnamed, Recovery::SystStat0},
        RetryCase{"MisnamedThenClosNode", Cause::Misnamed, Recovery::ClosNode}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.Name); });

// A close the driver refused keeps port 0 marked open while ClosNode puts the
// port back to configured, where a later ClosNode would only forget it; the
// next InitHost closes it all the same.
TEST_F(CanRetryTest, APortWhoseCloseFailedIsClosedByTheNextInitHost) {
    EmulatedIoModule first(0, 6, EmulatedIoModule::Kind::Digital);
    EmulatedIoModule second(1, 7, EmulatedIoModule::Kind::Digital);
    first.SetInput(1, 42);
    WriteSystem("CAN1");
    ASSERT_EQ(SystStat(8).Error, 0);
    // Each of the three CAN families' ClosNode tries the close.
    nican::Fault refused =
        test::FaultOn(EntryPoint::CloseObject, nican::kStatusDriverError, "CAN0");
    refused.Count = 3;
    nican::InjectFault(refused);
    EXPECT_EQ(Request(kClosNode, 0, 0, NA, NA, NA, 0).Error & 0xFFFFF000, 0x156000);
    EXPECT_EQ(PortTab[0].Open, 1);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[0]), kStateConfigured);
    EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN0"});

    EXPECT_EQ(Request(kInitHost, 0, 99, 99, 99, 99, 0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(PortTab[0].Open, 0);

    EXPECT_EQ(SystStat(0).Error, 0);
    ASSERT_EQ(SystStat(8).Error, 0);
    EXPECT_FLOAT_EQ(Request(kTakeData, 0, 0, 0, 0, 1, 0).Value, 42.0f);
    EXPECT_EQ(SystStat(0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
}

// A unit whose start failed after its first object opened is not ready, so the
// close of the system passes it by; the next InitHost closes its object.
TEST_F(CanRetryTest, AUnitStartThatFailedHalfWayLeavesNoObjectOpenAfterInitHost) {
    EmulatedIoModule first(0, 6, EmulatedIoModule::Kind::Digital);
    EmulatedIoModule second(1, 7, EmulatedIoModule::Kind::Digital);
    WriteSystem("CAN1");
    // The second unit's output object (0x200 + 7) is refused; its inputs (0x180 + 7) opened.
    nican::InjectFault(
        test::FaultOn(EntryPoint::OpenObject, nican::kStatusDriverError, "CAN1::STD519"));
    EXPECT_NE(SystStat(8).Error, 0);
    EXPECT_EQ(SystStat(0).Error, 0);
    EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN1::STD391"});

    EXPECT_EQ(Request(kInitHost, 0, 99, 99, 99, 99, 0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    ASSERT_EQ(SystStat(8).Error, 0);
    EXPECT_EQ(SystStat(0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
}

// Closes of CAN0 that the driver refuses, in each of the three CAN families'
// ClosNode: then either the release of an InitHost request is refused too, or
// a second ClosNode only forgets the port (it is configured by then). Once the
// driver closes again the system closes and opens, and every interface and
// object opened has been closed at the end.
enum class AfterRefusal { InitHostRefusedToo, ClosNodeAgain };
struct RefusalCase {
    const char* Name;
    AfterRefusal Then;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.Name;
}

// Both modules on their buses, input 1 at 42 on port 0 and at 17 on port 1,
// and the system's files written.
class CanRestartTest : public CanRetryTest {
  protected:
    void SetUp() override {
        CanRetryTest::SetUp();
        first_.emplace(0, 6, EmulatedIoModule::Kind::Digital);
        second_.emplace(1, 7, EmulatedIoModule::Kind::Digital);
        first_->SetInput(1, 42);
        second_->SetInput(1, 17);
        WriteSystem("CAN1");
    }
    void TearDown() override {
        first_.reset();
        second_.reset();
        CanRetryTest::TearDown();
    }

  private:
    std::optional<EmulatedIoModule> first_, second_;
};

class CanRefusedCloseTest : public CanRestartTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CanRefusedCloseTest, ARefusedCloseLeavesTheInterfaceUsable) {
    const RefusalCase& c = GetParam();
    ASSERT_EQ(SystStat(8).Error, 0);
    nican::Fault refused =
        test::FaultOn(EntryPoint::CloseObject, nican::kStatusDriverError, "CAN0");
    refused.Count = c.Then == AfterRefusal::InitHostRefusedToo ? 4 : 3;
    nican::InjectFault(refused);
    EXPECT_EQ(Request(kClosNode, 0, 0, NA, NA, NA, 0).Error & 0xFFFFF000, 0x156000);
    if (c.Then == AfterRefusal::InitHostRefusedToo) {
        EXPECT_EQ(Request(kInitHost, 0, 99, 99, 99, 99, 0).Error, 0);
    } else {
        EXPECT_EQ(Request(kClosNode, 0, 0, NA, NA, NA, 0).Error, 0);
    }
    EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN0"});

    EXPECT_EQ(SystStat(0).Error, 0);
    EXPECT_EQ(SystStat(4).Error, 0);
    ASSERT_EQ(SystStat(8).Error, 0);
    ExpectBothPortsRead();
    EXPECT_EQ(SystStat(0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(SortedNames(EntryPoint::OpenObject), SortedNames(EntryPoint::CloseObject));
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, CanRefusedCloseTest,
    ::testing::Values(RefusalCase{"FourTimesThenInitHost", AfterRefusal::InitHostRefusedToo},
                      RefusalCase{"ThenClosNodeAgain", AfterRefusal::ClosNodeAgain}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

// A start that fails on port 1's unit (its object not opened or not
// configured, or its NMT start not sent), or a system that came up, then
// closed under the system: ClosNode of node 0, an InitHost request, or a
// script's InitHost line; or, on a system that came up, ClosUnit of port 1's
// unit. SystStat 8 then opens every configured port and unit again (without
// reloading the files): both ports read; with everything open, SystStat 8
// changes nothing, even at the channels' level 72. A unit whose object the
// driver refuses to open then fails SystStat 8 at level 5, as at a first start.
enum class StartFault { ObjectOpen, ObjectConfig, NmtWrite, None };
enum class ClosedBy { ClosNode, InitHostRequest, ScriptInitHost, ClosUnit };
struct ReopenCase {
    std::string Name;
    StartFault Fault;
    ClosedBy By;
    bool ReopenRefused = false;  // the first SystStat 8 after the close finds the open refused
};
void PrintTo(const ReopenCase& c, std::ostream* os) {
    *os << c.Name;
}

class CanReopenTest : public CanRestartTest, public ::testing::WithParamInterface<ReopenCase> {};

// The unit on port 1 (node id 7): its input object is 0x180 + 7.
constexpr char kPort1UnitObject[] = "CAN1::STD391";

TEST_P(CanReopenTest, SystStat8OpensWhatWasClosedSince) {
    const ReopenCase& c = GetParam();
    switch (c.Fault) {
        case StartFault::ObjectOpen:
            nican::InjectFault(
                test::FaultOn(EntryPoint::OpenObject, nican::kStatusDriverError, kPort1UnitObject));
            break;
        case StartFault::ObjectConfig:
            nican::InjectFault(
                test::FaultOn(EntryPoint::Config, nican::kStatusDriverError, kPort1UnitObject));
            break;
        case StartFault::NmtWrite: {
            nican::Fault nmt = test::FaultOn(EntryPoint::Write, nican::kStatusDriverError, "CAN1");
            nmt.Count = 5;  // every try
            nican::InjectFault(nmt);
            break;
        }
        case StartFault::None:
            break;
    }
    const int32_t started = SystStat(8).Error;
    if (c.Fault == StartFault::None) {
        ASSERT_EQ(started, 0);
        EXPECT_EQ(SystStatus & 0xFF, 8u);
    } else {
        EXPECT_NE(started, 0);
        EXPECT_EQ(SystStatus & 0xFF, 5u);
    }

    switch (c.By) {
        case ClosedBy::ClosNode:
            EXPECT_EQ(Request(kClosNode, 0, 0, NA, NA, NA, 0).Error, 0);
            break;
        case ClosedBy::InitHostRequest:
            EXPECT_EQ(Request(kInitHost, 0, 99, 99, 99, 99, 0).Error, 0);
            break;
        case ClosedBy::ScriptInitHost: {
            WriteFile("Scri_Ini.txt", "Label Command Words\nIni01 Request 0 0 0 0 0 InitHost 0\n");
            char path[] = "Scri_Ini.txt";
            char out[TAVRIN_TEXT_BUFFER_BYTES] = {};
            int32_t line = 0;
            EXPECT_EQ(MakeNextControl_D(path, out, &line), 0);
            EXPECT_EQ(line, 1);
            break;
        }
        case ClosedBy::ClosUnit:
            EXPECT_EQ(Request(kClosUnit, 0, 0, 1, 1, NA, 0).Error, 0);
            EXPECT_EQ(StateOf(UnitTab[kUnitsPerPort + 1].Usts), kStateConfigured);
            break;
    }
    if (c.By != ClosedBy::ClosUnit) {
        EXPECT_EQ(StateOf(NodeTab[0].Psts[0]), kStateConfigured);
    }

    if (c.ReopenRefused) {
        nican::InjectFault(
            test::FaultOn(EntryPoint::OpenObject, nican::kStatusDriverError, kPort1UnitObject));
        EXPECT_EQ(SystStat(8).Error & 0xFFFFF000, 0x11a000);
        EXPECT_EQ(SystStatus & 0xFF, 5u);
    }
    EXPECT_EQ(SystStat(8).Error, 0);
    EXPECT_EQ(SystStatus & 0xFF, 8u);
    ExpectBothPortsRead();

    // Everything open: the channels started, then SystStat 8 reaches no driver.
    ASSERT_EQ(SetSystState(12 | 0x40), 0);
    ASSERT_EQ(SystStatus & 0xFF, 72u);
    nican::ClearJournal();
    EXPECT_EQ(SystStat(8).Error, 0);
    EXPECT_EQ(SystStatus & 0xFF, 72u);
    EXPECT_TRUE(nican::Calls().empty());

    EXPECT_EQ(SystStat(0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
}

std::vector<ReopenCase> ReopenCases() {
    const std::pair<const char*, StartFault> faults[] = {
        {"ObjectOpenRefused", StartFault::ObjectOpen},
        {"ObjectConfigRefused", StartFault::ObjectConfig},
        {"NmtWriteRefused", StartFault::NmtWrite},
        {"Running", StartFault::None}};
    const std::pair<const char*, ClosedBy> closes[] = {
        {"ClosNode", ClosedBy::ClosNode},
        {"InitHostRequest", ClosedBy::InitHostRequest},
        {"ScriptInitHost", ClosedBy::ScriptInitHost}};
    std::vector<ReopenCase> cases;
    for (const auto& [fault, f] : faults) {
        for (const auto& [by, b] : closes)
            cases.push_back({std::string(fault) + "Then" + by, f, b});
    }
    cases.push_back({"RunningThenClosUnit", StartFault::None, ClosedBy::ClosUnit});
    cases.push_back(
        {"RunningThenClosUnitThenOpenRefused", StartFault::None, ClosedBy::ClosUnit, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Reopen, CanReopenTest, ::testing::ValuesIn(ReopenCases()),
                         [](const ::testing::TestParamInfo<ReopenCase>& info) {
                             return info.param.Name;
                         });

}  // namespace
}  // namespace tavrin
