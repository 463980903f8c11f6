// The SocketCAN transport's decisions that need no CAN support in the kernel:
// which transport an interface takes, what its filters let through, frames to
// and from the kernel, what error frames and socket errors become, and how the
// kernel's link answer is read. The socket path itself runs in a virtual
// machine (scripts/test-socketcan).
#include <gtest/gtest.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/nican/nican_status.h"
#include "platform/nican/can_frame.h"
#include "platform/nican/nican.h"
#include "platform/nican/socketcan_link.h"
#include "platform/nican/socketcan_rules.h"
#include "tests/support/can_frames.h"
#include "tests/support/emulated_device.h"
#include "tests/support/engine_test.h"

namespace tavrin::nican {
namespace {

// Sets one variable for the life of the guard.
class ScopedVariable {
  public:
    // A null value unsets the variable, so "unset" is tested apart from the empty string.
    // Otherwise setenv with overwrite 1 replaces any value left over.
    ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
        if (value == nullptr) {
            unsetenv(name_.c_str());
        } else {
            setenv(name_.c_str(), value, 1);
        }
    }
    // The destructor always unsets and never restores an earlier value, so each case in a loop
    // starts with the variable gone.
    ~ScopedVariable() { unsetenv(name_.c_str()); }

  private:
    std::string name_;
};

// The ids and values lists run in parallel and only ids.size() is passed, so both must be the same
// length. With both empty, the object is configured with zero attributes. The object is opened
// only if configuration succeeded; otherwise the config status is returned.
uint32_t ConfigureAndOpen(const char* name, uint32_t* handle, std::vector<uint32_t> ids = {},
                          std::vector<uint32_t> values = {}) {
    uint32_t status = ncConfig(name, static_cast<uint32_t>(ids.size()), ids.data(), values.data());
    if (status != kStatusSuccess) return status;
    return ncOpenObject(name, handle);
}

class SocketCanChoice : public test::EngineTest {};

TEST_F(SocketCanChoice, AnInterfaceTakesSocketCanOnlyWhenItsVariableNamesOne) {
    struct Case {
        const char* value;
        const char* interface;
    };
    // Unset and empty both give "", so an empty variable does not select SocketCAN. Interface 1
    // stays "" in every case because only TAVRIN_CAN2 is ever set.
    const Case cases[] = {{nullptr, ""}, {"", ""}, {"vcan0", "vcan0"}, {"can1", "can1"}};
    for (const auto& c : cases) {
        ScopedVariable variable("TAVRIN_CAN2", c.value);
        EXPECT_EQ(SocketCanInterfaceOf(2), c.interface) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(SocketCanInterfaceOf(1), "");
    }
    // The variable name is the fixed prefix plus the decimal interface number, with no padding: 0
    // gives TAVRIN_CAN0.
    EXPECT_EQ(InterfaceVariable(0), "TAVRIN_CAN0");
    EXPECT_EQ(InterfaceVariable(3), "TAVRIN_CAN3");
}

TEST_F(SocketCanChoice, AnInterfaceThatIsNoCanInterfaceIsRefusedAtOpen) {
    test::EmulatedDevice device(1);
    // Each open fails and hands out no handle; nothing reaches the virtual bus.
    for (const char* name : {"no/such", "much-too-long-name0", "nosuchcan7", "lo"}) {
        ScopedVariable variable("TAVRIN_CAN1", name);
        uint32_t handle = 0;
        // The network object and the frame object are refused with the same status, whether or not
        // attributes were given.
        EXPECT_EQ(ConfigureAndOpen("CAN1", &handle, {kAttrBaudRate}, {125000}),
                  kStatusBadInterfaceName)
            << name;
        EXPECT_EQ(ConfigureAndOpen("CAN1::STD389", &handle), kStatusBadInterfaceName) << name;
        // The handle keeps its 0, so the refusal happens before any handle is written.
        EXPECT_EQ(handle, 0u);
    }
    // The configurations stay for another try, which without the variable
    // opens on the virtual bus.
    uint32_t net = 0;
    uint32_t obj = 0;
    // No ncConfig call comes before this. The open succeeds on the configuration kept from the
    // refused attempts, and with the guard gone the choice falls to the emulated device.
    ASSERT_EQ(ncOpenObject("CAN1", &net), kStatusSuccess);
    ASSERT_EQ(ncOpenObject("CAN1::STD389", &obj), kStatusSuccess);
    uint8_t record[16] = {0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(ncWrite(net, 16, record), kStatusSuccess);
    // Exactly one frame reaching the emulated device shows the write went to the virtual bus and
    // not to a socket.
    EXPECT_EQ(device.Received().size(), 1u);
}

TEST_F(SocketCanChoice, TheChoiceHoldsWhileTheInterfaceHasOpenObjects) {
    test::EmulatedDevice device(0);
    uint32_t net = 0;
    uint32_t obj = 0;
    // CAN0 is opened before the variable exists, so it starts on the virtual bus.
    ASSERT_EQ(ConfigureAndOpen("CAN0", &net), kStatusSuccess);
    {
        // The variable names an interface that does not exist. Any open that makes the choice
        // afresh would therefore fail with kStatusBadInterfaceName.
        ScopedVariable variable("TAVRIN_CAN0", "nosuchcan7");
        // The interface is in use on the virtual bus: a new object joins it.
        ASSERT_EQ(ConfigureAndOpen("CAN0::STD517", &obj), kStatusSuccess);
        uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(ncWrite(obj, 8, data), kStatusSuccess);
        // The emulated device received exactly one frame, so the new object shares the virtual bus
        // the network object holds.
        EXPECT_EQ(device.Received().size(), 1u);
        EXPECT_EQ(ncCloseObject(obj), kStatusSuccess);
        EXPECT_EQ(ncCloseObject(net), kStatusSuccess);
        // Once all are closed, the next open chooses again.
        EXPECT_EQ(ConfigureAndOpen("CAN0", &net), kStatusBadInterfaceName);
    }
    // The guard has ended and the variable is unset again, so the fresh choice is the virtual bus
    // and the open succeeds.
    EXPECT_EQ(ConfigureAndOpen("CAN0", &net), kStatusSuccess);
}

TEST(SocketCanRules, FiltersPassExactlyTheStandardDataFramesOfHeldIdentifiers) {
    // Standard identifiers are 11 bits, so 0x7FF is the largest. 0x800 gives no filter, and four
    // identifiers make three filters.
    auto filters = ReceiveFilters({0x185, 0x285, 0x7FF, 0x800});
    EXPECT_EQ(filters.size(), 3u);  // 0x800 is no standard identifier
    struct Case {
        canid_t id;
        bool passes;
    };
    // An identifier passes only when its bare value is held and none of the RTR, EFF or ERR flags
    // is set. 0x10185 with EFF has 0x185 in its low 11 bits, yet the extended flag alone keeps it
    // out. 0x000 and 0x186 are simply not held.
    const Case cases[] = {
        {0x185, true},
        {0x285, true},
        {0x7FF, true},
        {0x186, false},
        {0x000, false},
        {0x185 | CAN_RTR_FLAG, false},
        {0x185 | CAN_EFF_FLAG, false},
        {0x10185 | CAN_EFF_FLAG, false},
        {0x800 | CAN_EFF_FLAG, false},
        {CAN_ERR_FLAG | CAN_ERR_BUSOFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterPasses(filters, c.id), c.passes) << c.id;
    // No object, no filter: the kernel then passes nothing.
    EXPECT_TRUE(ReceiveFilters({}).empty());
    // An empty filter list lets even a held-looking identifier such as 0x185 through nowhere.
    EXPECT_FALSE(FilterPasses(ReceiveFilters({}), 0x185));
}

TEST(SocketCanRules, FramesCrossToTheKernelAndBack) {
    CanFrame data;
    data.Identifier = 0x605;
    data.Length = 3;
    // All 8 bytes are filled while Length is 3, so the check below can see whether bytes past
    // Length leak into the kernel frame.
    std::memcpy(data.Data, "\x40\x00\x18\x99\x99\x99\x99\x99", 8);
    can_frame kernel = ToKernelFrame(data);
    EXPECT_EQ(kernel.can_id, 0x605u);
    EXPECT_EQ(kernel.len, 3);
    // Only Length bytes are copied, and the rest of the kernel frame is zero, not the filler from
    // Data.
    EXPECT_EQ(std::vector<uint8_t>(kernel.data, kernel.data + 8),
              (std::vector<uint8_t>{0x40, 0x00, 0x18, 0, 0, 0, 0, 0}));

    CanFrame remote;
    remote.Identifier = 0x185;
    remote.Remote = true;
    remote.Length = 8;
    remote.Data[0] = 0x55;
    kernel = ToKernelFrame(remote);
    // A remote frame sets CAN_RTR_FLAG on the identifier and keeps the requested length 8, but
    // carries no data: data[0] is 0 although Data[0] was 0x55.
    EXPECT_EQ(kernel.can_id, 0x185u | CAN_RTR_FLAG);
    EXPECT_EQ(kernel.len, 8);
    EXPECT_EQ(kernel.data[0], 0);

    CanFrame back;
    // A data frame survives the round trip with its identifier, length and only its three data
    // bytes.
    ASSERT_TRUE(FromKernelFrame(ToKernelFrame(data), &back));
    EXPECT_TRUE(test::FrameIs(back, test::DataFrame(0x605, {0x40, 0x00, 0x18})));
    ASSERT_TRUE(FromKernelFrame(kernel, &back));
    EXPECT_TRUE(test::FrameIs(back, test::RemoteFrame(0x185, 8)));

    // Three kernel frames are refused: extended identifiers, error frames, and a length above the
    // 8 bytes of a classic frame. For each, FromKernelFrame returns false.
    can_frame refused{};
    refused.can_id = 0x185 | CAN_EFF_FLAG;
    EXPECT_FALSE(FromKernelFrame(refused, &back));
    refused.can_id = CAN_ERR_FLAG | CAN_ERR_BUSOFF;
    EXPECT_FALSE(FromKernelFrame(refused, &back));
    refused.can_id = 0x185;
    refused.len = 9;
    EXPECT_FALSE(FromKernelFrame(refused, &back));
}

TEST(SocketCanRules, ErrorFramesTellWhenTheControllerLeavesAndRejoinsTheBus) {
    struct Case {
        canid_t id;
        uint8_t controller;  // data[1]
        BusChange change;
    };
    // Bus-off in the identifier gives Off, even when controller bits are also set. A restart, or a
    // controller report of CAN_ERR_CRTL_ACTIVE, gives On. A warning level or an ack error gives
    // None. The last case has no CAN_ERR_FLAG, so the bits that mean bus-off in an error frame are
    // only an identifier there.
    const Case cases[] = {
        {CAN_ERR_FLAG | CAN_ERR_BUSOFF, 0, BusChange::Off},
        {CAN_ERR_FLAG | CAN_ERR_BUSOFF | CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE, BusChange::Off},
        {CAN_ERR_FLAG | CAN_ERR_RESTARTED, 0, BusChange::On},
        {CAN_ERR_FLAG | CAN_ERR_CRTL, CAN_ERR_CRTL_ACTIVE, BusChange::On},
        {CAN_ERR_FLAG | CAN_ERR_CRTL, CAN_ERR_CRTL_TX_WARNING, BusChange::None},
        {CAN_ERR_FLAG | CAN_ERR_ACK, 0, BusChange::None},
        {CAN_ERR_BUSOFF, 0, BusChange::None},  // a data frame of identifier 0x40
    };
    for (const auto& c : cases) {
        can_frame frame{};
        frame.can_id = c.id;
        // Each case is a well-formed error frame of length CAN_ERR_DLC, with the controller state
        // bits in data[1].
        frame.len = CAN_ERR_DLC;
        frame.data[1] = c.controller;
        EXPECT_EQ(ErrorFrameChange(frame), c.change) << std::hex << c.id;
    }
}

// What a user reads in the error text when a SocketCAN call fails.
TEST(SocketCanRules, SocketErrorsBecomeDriverStatusesWithTheirTexts) {
    struct Case {
        bool write;
        int error;
        uint32_t status;
        int index;
    };
    // On writes, ENOBUFS and EAGAIN both mean a full queue. ENODEV means a bad interface name on
    // both the open and write paths. Every other errno shown becomes the generic driver error. The
    // index is what NIcanStatusCheck returns for that status.
    const Case cases[] = {
        {true, ENOBUFS, kStatusWriteQueueFull, 53},    {true, EAGAIN, kStatusWriteQueueFull, 53},
        {true, ENETDOWN, kStatusInterfaceDown, 101},   {true, ENODEV, kStatusBadInterfaceName, 25},
        {true, EIO, kStatusDriverError, 17},           {false, ENODEV, kStatusBadInterfaceName, 25},
        {false, EAFNOSUPPORT, kStatusDriverError, 17}, {false, EPERM, kStatusDriverError, 17},
    };
    for (const auto& c : cases) {
        uint32_t status = c.write ? WriteErrorStatus(c.error) : OpenErrorStatus(c.error);
        EXPECT_EQ(status, c.status) << c.error;
        EXPECT_EQ(NIcanStatusCheck(status, ""), c.index) << c.error;
    }
    struct Text {
        uint32_t status;
        const char* text;
    };
    // Bus off and interface down share one text, so a user cannot tell them apart from the text
    // alone.
    const Text texts[] = {
        {kStatusBusOff, " CAN_communication:_unknown!"},
        {kStatusInterfaceDown, " CAN_communication:_unknown!"},
        {kStatusWriteQueueFull, " Write_queue_overflow......!"},
        {kStatusBadParameter, " Invalid_Operation_Parameter"},
        {kStatusBadInterfaceName, " Inval_Netw_Interf_Obj_Name!"},
        {kStatusDriverError, " NC_Driver_error...........!"},
    };
    for (const auto& t : texts) {
        // The buffer starts zeroed, so EXPECT_STREQ always reads a terminated string, even if
        // HwErrorText writes nothing.
        char text[kHwErrorTextBytes] = {};
        HwErrorText(0x136000u | static_cast<uint32_t>(NIcanStatusCheck(t.status, "")), text);
        EXPECT_STREQ(text, t.text) << std::hex << t.status;
    }
}

TEST(SocketCanRules, InterfaceNamesTheKernelCanHold) {
    // "fifteen-chars15" has exactly 15 characters, the longest accepted. "sixteen-chars-16" has 16
    // and is refused. Empty names, "." and "..", slash, colon, whitespace and non-ASCII bytes are
    // refused too.
    for (const char* good : {"can0", "vcan0", "a", "can_bus-1.2", "fifteen-chars15"}) {
        EXPECT_TRUE(ValidInterfaceName(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "sixteen-chars-16", "can/0", "can:0", "can 0", "can\t0",
                            "can\n", "caf\xc3\xa9"}) {
        EXPECT_FALSE(ValidInterfaceName(bad)) << bad;
    }
}

// Builds rtnetlink answers the way the kernel lays them out.
class LinkAnswer {
  public:
    // Starts a message; its length is filled in by End.
    LinkAnswer& Message(uint16_t type, uint32_t sequence) {
        // start_ marks where the header begins so End can write nlmsg_len there. Only one message
        // can be open at a time, because a second Message before End overwrites start_.
        start_ = bytes_.size();
        nlmsghdr header{};
        header.nlmsg_type = type;
        header.nlmsg_seq = sequence;
        Put(&header, sizeof header);
        return *this;
    }
    // The ifinfomsg follows the header directly. Its size keeps the attributes after it 4-byte
    // aligned.
    LinkAnswer& Link(uint16_t type, int index, unsigned flags) {
        ifinfomsg info{};
        info.ifi_type = type;
        info.ifi_index = index;
        info.ifi_flags = flags;
        Put(&info, sizeof info);
        return *this;
    }
    // An NLMSG_ERROR payload is a signed errno, with 0 for an acknowledgement, followed by a copy
    // of the request's header. That header is left zeroed here.
    LinkAnswer& Error(int error) {
        Put(&error, sizeof error);
        nlmsghdr request{};
        Put(&request, sizeof request);
        return *this;
    }
    LinkAnswer& Attr(uint16_t type, const void* data, size_t length) {
        rtattr attr{};
        // rta_len covers the header and payload but not the padding. For example, "can0" with 5
        // bytes gives rta_len 4+5=9, and Pad then fills the attribute out to 12 bytes.
        attr.rta_len = static_cast<unsigned short>(sizeof attr + length);
        attr.rta_type = type;
        Put(&attr, sizeof attr);
        Put(data, length);
        Pad();
        return *this;
    }
    // The offset is pushed and rta_len is left 0 until Close writes it. The NLA_F_NESTED flag is
    // set on the type.
    LinkAnswer& Open(uint16_t type) {
        nests_.push_back(bytes_.size());
        rtattr attr{};
        attr.rta_type = type | NLA_F_NESTED;
        Put(&attr, sizeof attr);
        return *this;
    }
    // Close writes the length of the most recently opened nest into its first two bytes, so nests
    // must close in reverse order of opening. Padding inside is already included, because every
    // Attr pads.
    LinkAnswer& Close() {
        size_t at = nests_.back();
        nests_.pop_back();
        auto length = static_cast<unsigned short>(bytes_.size() - at);
        std::memcpy(bytes_.data() + at, &length, sizeof length);
        return *this;
    }
    LinkAnswer& End() {
        // The message length counts every byte from the header on, so any attribute added after
        // End lies outside the message.
        auto length = static_cast<uint32_t>(bytes_.size() - start_);
        std::memcpy(bytes_.data() + start_, &length, sizeof length);
        return *this;
    }
    std::vector<uint8_t> Bytes() const { return bytes_; }

  private:
    void Put(const void* data, size_t length) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
    }
    void Pad() {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
    // bytes_ holds every message built so far, back to back. nests_ is the stack of offsets of
    // nests not yet closed. start_ is the offset of the current message.
    std::vector<uint8_t> bytes_;
    std::vector<size_t> nests_;
    size_t start_ = 0;
};

// Builds the answer for an up CAN controller with index 4. It carries a name, an MTU, and link
// info of kind "can" whose data holds the bit timing (only the rate is checked) and the given
// state.
LinkAnswer CanController(uint32_t sequence, uint32_t bitRate, uint32_t state) {
    can_bittiming timing{};
    timing.bitrate = bitRate;
    timing.sample_point = 875;
    LinkAnswer answer;
    answer.Message(RTM_NEWLINK, sequence).Link(ARPHRD_CAN, 4, IFF_UP);
    answer.Attr(IFLA_IFNAME, "can0", 5).Attr(IFLA_MTU, "\x10\0\0\0", 4);
    answer.Open(IFLA_LINKINFO).Attr(IFLA_INFO_KIND, "can", 4).Open(IFLA_INFO_DATA);
    answer.Attr(IFLA_CAN_BITTIMING, &timing, sizeof timing);
    answer.Attr(IFLA_CAN_STATE, &state, sizeof state);
    // The first Close ends IFLA_INFO_DATA and the second ends IFLA_LINKINFO. Only then does End
    // set the message length.
    answer.Close().Close().End();
    return answer;
}

// Returns 0 on success, or a positive errno such as ENODEV or EBADMSG.
int Parse(const std::vector<uint8_t>& bytes, uint32_t sequence, LinkInfo* link) {
    return ParseLinkReply(bytes.data(), bytes.size(), sequence, link);
}

TEST(SocketCanLink, ReadsIndexTypeRateAndStateFromTheAnswer) {
    LinkInfo link;
    ASSERT_EQ(Parse(CanController(7, 125000, kCanStateBusOff).Bytes(), 7, &link), 0);
    EXPECT_EQ(link.Index, 4);
    EXPECT_EQ(link.Type, ARPHRD_CAN);
    EXPECT_TRUE(link.Up);
    EXPECT_EQ(link.BitRate, 125000u);
    EXPECT_TRUE(link.HasState);
    EXPECT_EQ(link.State, kCanStateBusOff);

    // A virtual interface reports a kind but no rate and no state.
    LinkAnswer vcan;
    vcan.Message(RTM_NEWLINK, 8).Link(ARPHRD_CAN, 9, 0);
    // Interface flags of 0 mean the link is reported down, and a kind without IFLA_INFO_DATA
    // leaves the rate 0 and HasState false.
    vcan.Open(IFLA_LINKINFO).Attr(IFLA_INFO_KIND, "vcan", 5).Close().End();
    link = LinkInfo{};
    ASSERT_EQ(Parse(vcan.Bytes(), 8, &link), 0);
    EXPECT_EQ(link.Index, 9);
    EXPECT_FALSE(link.Up);
    EXPECT_EQ(link.BitRate, 0u);
    EXPECT_FALSE(link.HasState);

    // An acknowledgement ahead of the answer, and answers to other requests, are passed over.
    LinkAnswer mixed;
    mixed.Message(NLMSG_ERROR, 3).Error(0).End();
    // This error carries sequence 2. Read as the answer to request 3, it would have given ENODEV
    // instead of the link.
    mixed.Message(NLMSG_ERROR, 2).Error(-ENODEV).End();
    auto answer = CanController(3, 500000, 0).Bytes();
    auto bytes = mixed.Bytes();
    bytes.insert(bytes.end(), answer.begin(), answer.end());
    link = LinkInfo{};
    ASSERT_EQ(Parse(bytes, 3, &link), 0);
    EXPECT_EQ(link.BitRate, 500000u);
}

TEST(SocketCanLink, RefusalsAndBrokenAnswers) {
    LinkInfo link;
    LinkAnswer missing;
    missing.Message(NLMSG_ERROR, 5).Error(-ENODEV).End();
    // An error message with the right sequence yields its errno as a positive value.
    EXPECT_EQ(Parse(missing.Bytes(), 5, &link), ENODEV);
    // With sequence 6, nothing in the buffer answers the request, so the result is EBADMSG rather
    // than the ENODEV meant for 5.
    EXPECT_EQ(Parse(missing.Bytes(), 6, &link), EBADMSG);  // not the answer asked for

    // Every cut of a whole answer is refused and leaves the link as it was.
    // With the message's own length cut too, the attributes are read only
    // inside it (the sanitizer build watches the reads).
    auto whole = CanController(1, 250000, 0).Bytes();
    // Each prefix still carries a header claiming the whole length, so every cut is a message
    // longer than its buffer.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
        LinkInfo untouched;
        untouched.Index = -5;
        EXPECT_EQ(Parse(part, 1, &untouched), EBADMSG) << cut;
        EXPECT_EQ(untouched.Index, -5);
        // A cut shorter than the header has no length field to rewrite.
        if (cut < sizeof(nlmsghdr)) continue;
        auto length = static_cast<uint32_t>(cut);
        // Rewriting nlmsg_len to the cut makes the message fit its buffer exactly, so an attribute
        // may end mid-way. Either outcome is allowed, but BitRate is never a half-read value.
        std::memcpy(part.data(), &length, sizeof length);
        LinkInfo partial;
        int result = Parse(part, 1, &partial);
        EXPECT_TRUE(result == 0 || result == EBADMSG) << cut;
        EXPECT_TRUE(partial.BitRate == 0 || partial.BitRate == 250000u) << cut;
    }

    // Lengths that lie: a nested attribute longer than its parent, a message
    // shorter than its header.
    auto lying = whole;
    // This is the offset of IFLA_LINKINFO: header, ifinfomsg, IFNAME (4 + 5 bytes padded to 12),
    // and MTU (4 + 4).
    size_t linkInfo = sizeof(nlmsghdr) + sizeof(ifinfomsg) + 12 + 8;  // IFNAME, MTU
    uint16_t tooLong = 0xFFF0;
    // +4 skips the IFLA_LINKINFO header and +8 skips IFLA_INFO_KIND (4 + "can" with its
    // terminator), landing on IFLA_INFO_DATA's rta_len.
    std::memcpy(lying.data() + linkInfo + 4 + 8, &tooLong, sizeof tooLong);  // IFLA_INFO_DATA
    EXPECT_EQ(Parse(lying, 1, &link), EBADMSG);
    lying = whole;
    // 8 is shorter than the 16-byte nlmsghdr, so the message cannot even hold its own header.
    uint32_t shortLength = 8;
    std::memcpy(lying.data(), &shortLength, sizeof shortLength);
    EXPECT_EQ(Parse(lying, 1, &link), EBADMSG);
}

TEST(SocketCanLink, TheRequestNamesTheInterface) {
    auto request = LinkRequest("vcan0", 42);
    ASSERT_EQ(request.size() % 4, 0u);
    nlmsghdr header;
    std::memcpy(&header, request.data(), sizeof header);
    EXPECT_EQ(header.nlmsg_len, request.size());
    EXPECT_EQ(header.nlmsg_type, RTM_GETLINK);
    EXPECT_EQ(header.nlmsg_seq, 42u);
    rtattr attr;
    // The first attribute follows the ifinfomsg directly.
    const uint8_t* at = request.data() + sizeof header + sizeof(ifinfomsg);
    std::memcpy(&attr, at, sizeof attr);
    EXPECT_EQ(attr.rta_type, IFLA_IFNAME);
    // The 6 bytes are the 5 characters of "vcan0" plus the terminating NUL.
    EXPECT_EQ(attr.rta_len, sizeof attr + 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(at + sizeof attr), "vcan0");
}

}  // namespace
}  // namespace tavrin::nican
