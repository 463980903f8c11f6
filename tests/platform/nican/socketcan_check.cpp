// The SocketCAN checks that run inside the virtual machine of
// scripts/test-socketcan, through the driver's entry points and the engine's
// exports, against the interfaces the machine's /init sets up:
//   CAN0 -> vcan0   frames both ways with can-utils as the peer; candump logs it
//   CAN1 -> vcan1   receive filters, bus-off and restart, interface down, reset
//   CAN2 -> can0    an emulated SJA1000 controller at 125 kbit/s: the bit rate
//   CAN3 -> nosuch0 a missing interface
//
//   socketcan_check run JOURNAL          runs those checks, writes vcan0's
//                                        frame journal
//   socketcan_check nodes IF READINGS SENT ID...
//                                        emulated CANopen I/O nodes on the
//                                        interface IF, their readings from a
//                                        file, every frame they send logged in
//                                        SENT, until killed
//   socketcan_check scan DIR RESULTS [JOURNAL]
//                                        the system in DIR (examples/canopen)
//                                        through the exports: start-up, digital
//                                        writes and reads, a channel scan, the
//                                        close, every reply into RESULTS; on the
//                                        virtual bus (TAVRIN_CAN0 unset) the
//                                        nodes of DIR/Emu_Node.txt run in-process
//   socketcan_check compare LOG JOURNAL [PEER]
//                                        compares candump's log with a journal
//                                        (and the peer's log of what it sent)
// Each check prints "ok" or "FAIL" and what it checked; the exit status is 0
// only when all passed.
#include <linux/can.h>
#include <linux/can/error.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/func_code.h"
#include "platform/nican/control.h"
#include "platform/nican/nican.h"
#include "platform/nican/socketcan_rules.h"
#include "tests/support/canopen_node.h"
#include "tests/support/export_request.h"

extern char** environ;

namespace tavrin::nican {
namespace {

int failures = 0;
int passes = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    (ok ? passes : failures)++;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, value);
    return text;
}

void ExpectStatus(uint32_t got, uint32_t want, const std::string& what) {
    Check(got == want, what + ": status " + Hex(got) + (got == want ? "" : ", expected " + Hex(want)));
}

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Starts a program (searched on PATH); returns its pid, or -1.
pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool Finish(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool Run(const std::vector<std::string>& args) {
    return Finish(Start(args));
}

uint32_t Open(const char* name, uint32_t* handle, std::vector<uint32_t> ids = {},
              std::vector<uint32_t> values = {}) {
    *handle = 0;
    uint32_t status =
        ncConfig(name, static_cast<uint32_t>(ids.size()), ids.data(), values.data());
    return status != kStatusSuccess ? status : ncOpenObject(name, handle);
}

uint32_t WriteRecord(uint32_t net, uint32_t id, bool remote, uint8_t length,
                     std::vector<uint8_t> data = {}) {
    uint8_t record[16] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0,
                          static_cast<uint8_t>(remote ? 1 : 0), length};
    for (size_t i = 0; i < data.size() && i < 8; ++i) record[6 + i] = data[i];
    return ncWrite(net, sizeof record, record);
}

// The data bytes of the last frame an object holds, read with ncRead.
std::vector<uint8_t> ReadData(uint32_t object, uint32_t* status) {
    uint8_t timed[16] = {};
    *status = ncRead(object, sizeof timed, timed);
    return {timed + 8, timed + 16};
}

// The length of the frame that the object's last read delivered; 99 when the query refuses.
uint32_t LastReadLength(uint32_t object) {
    uint32_t length = 99;
    return ncGetLastReadLength(object, &length) == kStatusSuccess ? length : 99;
}

// A raw socket on an interface, for frames the check itself puts on a bus
// (error frames, which can-utils do not send).
class Peer {
  public:
    explicit Peer(const char* interface) {
        fd_ = socket(PF_CAN, SOCK_RAW, CAN_RAW);
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = static_cast<int>(if_nametoindex(interface));
        if (fd_ >= 0 &&
            bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Peer() {
        if (fd_ >= 0) close(fd_);
    }
    bool Send(canid_t id, std::vector<uint8_t> data) {
        can_frame frame{};
        frame.can_id = id;
        frame.len = static_cast<uint8_t>(data.size());
        std::memcpy(frame.data, data.data(), data.size());
        return fd_ >= 0 && write(fd_, &frame, sizeof frame) == sizeof frame;
    }

  private:
    int fd_ = -1;
};

// vcan0: frames the driver writes reach candump exactly (compared afterwards),
// and frames that cansend puts on the bus reach the driver's objects.
void CheckFramesBothWays() {
    uint32_t net = 0, rx = 0, tx = 0;
    ExpectStatus(Open("CAN0", &net, {kAttrBaudRate, kAttrStartOnOpen}, {125000, 1}),
                 kStatusSuccess, "vcan0: interface opens at any rate (it reports none)");
    ExpectStatus(Open("CAN0::STD389", &rx, {kAttrObjReceiveLength}, {8}), kStatusSuccess,
                 "vcan0: object 0x185 opens");
    ExpectStatus(Open("CAN0::STD517", &tx, {kAttrObjTransmitLength}, {4}), kStatusSuccess,
                 "vcan0: object 0x205 opens");

    ExpectStatus(WriteRecord(net, 0x000, false, 2, {0x01, 0x05}), kStatusSuccess,
                 "vcan0: NMT frame written");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusSuccess, "vcan0: SYNC written");
    ExpectStatus(WriteRecord(net, 0x605, false, 8, {0x40, 0x00, 0x18, 0x01}), kStatusSuccess,
                 "vcan0: SDO request written");
    uint8_t out[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x99, 0x99, 0x99, 0x99};
    ExpectStatus(ncWrite(tx, 8, out), kStatusSuccess, "vcan0: object 0x205 writes 4 bytes");
    ExpectStatus(WriteRecord(net, 0x185, true, 8), kStatusSuccess,
                 "vcan0: remote request written");

    uint32_t state = 0, status = 0;
    Check(Run({"cansend", "vcan0", "185#1122334455667788"}), "vcan0: cansend 185#1122334455667788");
    ExpectStatus(ncWaitForState(rx, 0x11, 2000, &state), kStatusSuccess,
                 "vcan0: the frame from cansend reaches object 0x185");
    auto data = ReadData(rx, &status);
    ExpectStatus(status, kStatusSuccess, "vcan0: object 0x185 reads it as new");
    Check(data == std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88} &&
              LastReadLength(rx) == 8,
          "vcan0: with its eight bytes");
    ReadData(rx, &status);
    ExpectStatus(status, kStatusOldData, "vcan0: and then as old");

    // A wait without a frame ends at its time-out, not before and not long after.
    int64_t start = NowMs();
    ExpectStatus(ncWaitForState(rx, 0x11, 300, &state), kStatusTimeout,
                 "vcan0: a wait with no frame times out");
    int64_t waited = NowMs() - start;
    Check(waited >= 290 && waited < 1500,
          "vcan0: after its 300 ms (" + std::to_string(waited) + " ms)");

    // A wait ends as soon as its frame arrives.
    pid_t late = Start({"sh", "-c", "sleep 0.3; cansend vcan0 185#A1B2C3"});
    start = NowMs();
    ExpectStatus(ncWaitForState(rx, 0x11, 5000, &state), kStatusSuccess,
                 "vcan0: a frame sent during a wait ends it");
    waited = NowMs() - start;
    Check(waited < 4000, "vcan0: well before its 5000 ms (" + std::to_string(waited) + " ms)");
    Check(Finish(late), "vcan0: the late cansend ran");
    data = ReadData(rx, &status);
    Check(status == kStatusSuccess && LastReadLength(rx) == 3 &&
              data == std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0, 0, 0, 0, 0},
          "vcan0: its three bytes are read as new, the rest zero, and the query tells 3");
    Check(Run({"cansend", "vcan0", "185#"}), "vcan0: cansend 185# (no data)");
    ExpectStatus(ncWaitForState(rx, 0x11, 2000, &state), kStatusSuccess,
                 "vcan0: the frame without data reaches object 0x185");
    data = ReadData(rx, &status);
    Check(status == kStatusSuccess && LastReadLength(rx) == 0 && data == std::vector<uint8_t>(8, 0),
          "vcan0: it reads as new, no data, and the query tells 0");

    ExpectStatus(ncCloseObject(rx), kStatusSuccess, "vcan0: objects close");
    ncCloseObject(tx);
    ncCloseObject(net);
}

// Device frames the journal holds for one bus, in order.
std::vector<CanFrame> DeviceFrames(int bus) {
    std::vector<CanFrame> frames;
    for (const auto& record : Frames()) {
        if (record.Bus == bus && record.Source == FrameSource::Device) frames.push_back(record.Frame);
    }
    return frames;
}

bool IsData(const std::vector<CanFrame>& frames, std::vector<uint32_t> ids) {
    if (frames.size() != ids.size()) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (frames[i].Remote || frames[i].Identifier != ids[i]) return false;
    }
    return true;
}

// vcan1: only the standard data frames of identifiers an object holds come
// in; the filters follow the objects as they open and close.
void CheckFilters() {
    uint32_t net = 0, a = 0, b = 0, state = 0;
    ExpectStatus(Open("CAN1", &net), kStatusSuccess, "vcan1: interface opens");
    ExpectStatus(Open("CAN1::STD385", &a), kStatusSuccess, "vcan1: object 0x181 opens");
    Peer peer("vcan1");
    Check(peer.Send(0x182, {2}) && peer.Send(0x181 | CAN_RTR_FLAG, {}) &&
              peer.Send(0x181 | CAN_EFF_FLAG, {3}) && peer.Send(0x181, {1}),
          "vcan1: peer sends 0x182, remote 0x181, extended 0x181, data 0x181");
    ExpectStatus(ncWaitForState(a, 0x11, 2000, &state), kStatusSuccess,
                 "vcan1: object 0x181 gets its frame");
    Check(IsData(DeviceFrames(1), {0x181}), "vcan1: the other three never came in");

    ncCloseObject(a);
    ExpectStatus(Open("CAN1::STD386", &b), kStatusSuccess, "vcan1: object 0x182 opens instead");
    Check(peer.Send(0x181, {4}) && peer.Send(0x182, {5}), "vcan1: peer sends 0x181, 0x182");
    ExpectStatus(ncWaitForState(b, 0x11, 2000, &state), kStatusSuccess,
                 "vcan1: object 0x182 gets its frame");
    Check(IsData(DeviceFrames(1), {0x181, 0x182}), "vcan1: 0x181 no longer comes in");
    ncCloseObject(b);
    ncCloseObject(net);
}

// vcan1: the controller's bus-off notice refuses writes until its restart
// notice; an interface taken down refuses them until it is up again.
void CheckBusOffAndDown() {
    uint32_t net = 0;
    ExpectStatus(Open("CAN1", &net), kStatusSuccess, "vcan1: interface opens again");
    Peer controller("vcan1");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusSuccess, "vcan1: SYNC written");
    Check(controller.Send(CAN_ERR_FLAG | CAN_ERR_BUSOFF, std::vector<uint8_t>(CAN_ERR_DLC)),
          "vcan1: bus-off notice on the bus");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusBusOff, "vcan1: bus-off refuses writes");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusBusOff, "vcan1: until the restart");
    Check(controller.Send(CAN_ERR_FLAG | CAN_ERR_RESTARTED, std::vector<uint8_t>(CAN_ERR_DLC)),
          "vcan1: restart notice on the bus");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusSuccess, "vcan1: writes go out again");

    Check(Run({"ip", "link", "set", "vcan1", "down"}), "vcan1: ip link set vcan1 down");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusInterfaceDown,
                 "vcan1: a down interface refuses writes");
    Check(Run({"ip", "link", "set", "vcan1", "up"}), "vcan1: ip link set vcan1 up");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusSuccess, "vcan1: writes go out again");
    ncCloseObject(net);
}

// The kernel's receivers on an interface (every list of /proc/net/can).
int ReceiversOn(const char* interface) {
    int count = 0;
    for (const char* list : {"all", "fil", "inv", "sff", "eff", "err"}) {
        std::ifstream in(std::string("/proc/net/can/rcvlist_") + list);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string first;
            count += (words >> first) && first == interface;
        }
    }
    return count;
}

// vcan1: the stand-in's reset closes the socket of an interface in use.
void CheckReset() {
    uint32_t net = 0, obj = 0;
    ExpectStatus(Open("CAN1", &net), kStatusSuccess, "vcan1: interface opens once more");
    ExpectStatus(Open("CAN1::STD385", &obj), kStatusSuccess, "vcan1: object 0x181 opens");
    int before = ReceiversOn("vcan1");
    ResetStandIn();
    int after = ReceiversOn("vcan1");
    Check(before > 0 && after == 0, "vcan1: the reset closes its socket (kernel receivers " +
                                        std::to_string(before) + ", then " +
                                        std::to_string(after) + ")");
    ExpectStatus(Open("CAN1", &net), kStatusSuccess, "vcan1: and it opens again");
    ncCloseObject(net);
}

// can0: a controller reports its bit rate, and the interface opens only at it.
void CheckBitRate() {
    uint32_t net = 0;
    ExpectStatus(Open("CAN2", &net, {kAttrBaudRate}, {250000}), kStatusBadParameter,
                 "can0 at 125 kbit/s: refused at 250 kbit/s");
    Check(net == 0, "can0: no handle for the refused open");
    ExpectStatus(Open("CAN2", &net, {kAttrBaudRate}, {125000}), kStatusSuccess,
                 "can0: opens at 125 kbit/s");
    ExpectStatus(WriteRecord(net, 0x080, false, 0), kStatusSuccess, "can0: SYNC written");
    ncCloseObject(net);
    ExpectStatus(Open("CAN3", &net, {kAttrBaudRate}, {125000}), kStatusBadInterfaceName,
                 "nosuch0: a missing interface is refused");
}

// One frame as candump's log writes it: "ID#DATA", remote "ID#R" or "ID#Rn".
std::string LogText(const CanFrame& frame) {
    char text[40];
    int n = std::snprintf(text, sizeof text, "%03X#", frame.Identifier);
    if (frame.Remote) {
        n += std::snprintf(text + n, sizeof text - n, "R");
        if (frame.Length > 0) std::snprintf(text + n, sizeof text - n, "%d", frame.Length);
    } else {
        for (int i = 0; i < frame.Length && i < 8; ++i) {
            n += std::snprintf(text + n, sizeof text - n, "%02X", frame.Data[i]);
        }
    }
    return text;
}

// The opens and closes of the bus's CAN objects, by journal sequence, gathered
// from the call journal now and then, since it keeps only the latest calls.
std::map<uint64_t, std::string> objectEvents;

void NoteObjectEvents(int bus) {
    const std::string prefix = "CAN" + std::to_string(bus) + "::STD";
    for (const auto& call : Calls()) {
        bool open = call.Entry == EntryPoint::OpenObject;
        if ((!open && call.Entry != EntryPoint::CloseObject) || call.Status != kStatusSuccess ||
            call.Name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%s %03lX", open ? "open" : "close",
                      std::stoul(call.Name.substr(prefix.size())));
        objectEvents[call.Sequence] = text;
    }
}

// The journal of one bus in order: "driver FRAME" and "device FRAME" for the
// frames, "open ID" and "close ID" for the CAN objects, which set the receive
// filters. False when the interface refused any of the driver's frames.
bool WriteJournal(const char* path, int bus) {
    NoteObjectEvents(bus);
    std::map<uint64_t, std::string> lines = objectEvents;
    int refused = 0;
    for (const auto& record : Frames()) {
        if (record.Bus != bus) continue;
        bool driver = record.Source == FrameSource::Driver;
        if (driver && !record.Acknowledged) ++refused;
        lines[record.Sequence] = (driver ? "driver " : "device ") + LogText(record.Frame);
    }
    std::ofstream out(path);
    for (const auto& [sequence, line] : lines) out << line << '\n';
    return out.good() && refused == 0;
}

struct LogEntry {
    std::string Kind;  // candump's interface name, or driver, device, open, close
    std::string Text;  // the frame, or the object's identifier
};

uint32_t IdentifierOf(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// candump's log ("(time) interface FRAME") or a journal, line by line.
std::vector<LogEntry> ReadLog(const char* path) {
    std::ifstream in(path);
    std::vector<LogEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() >= 2) entries.push_back({w[w.size() - 2], w.back()});
    }
    return entries;
}

// candump sees every frame on the bus; the journal holds the driver's frames
// and those its receive filters let in, and the peer's log (when there is one)
// every frame the peer sent. So each frame of candump's log must be the next
// frame of the journal (a device frame also the peer's next), or the peer's
// next frame that the filters of the moment kept out: a remote or extended
// frame, or a data frame of an identifier that no object held then (before or
// after the opens and closes between the journal's frames around it). Without
// a peer's log, nothing may be missing from the journal.
int Compare(const char* log, const char* journal, const char* peerLog) {
    auto seen = ReadLog(log);
    auto kept = ReadLog(journal);
    auto peer = peerLog != nullptr ? ReadLog(peerLog) : std::vector<LogEntry>{};
    size_t frames = 0;
    for (const auto& e : kept) frames += e.Kind == "driver" || e.Kind == "device";
    std::set<uint32_t> held;
    auto apply = [](std::set<uint32_t>& ids, const LogEntry& e) {
        if (e.Kind == "open") ids.insert(IdentifierOf(e.Text));
        if (e.Kind == "close") ids.erase(IdentifierOf(e.Text));
    };
    auto fail = [&](size_t i, const char* why) {
        std::printf("FAIL candump's log frame %zu (%s) %s\n", i,
                    i < seen.size() ? seen[i].Text.c_str() : "end", why);
        return 1;
    };
    size_t j = 0, p = 0, matched = 0, late = 0;
    std::set<std::string> outside;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The opens and closes up to the next frame of the journal.
        std::set<uint32_t> after = held;
        size_t next = j;
        while (next < kept.size() && (kept[next].Kind == "open" || kept[next].Kind == "close")) {
            apply(after, kept[next++]);
        }
        const std::string& frame = seen[i].Text;
        // A frame that arrived while the driver was writing its next one is
        // collected, and journaled, just after that one.
        if (next + 1 < kept.size() && frame != kept[next].Text && kept[next].Kind == "driver" &&
            kept[next + 1].Kind == "device" && frame == kept[next + 1].Text) {
            std::swap(kept[next], kept[next + 1]);
            ++late;
        }
        const bool fromPeer = p < peer.size() && peer[p].Text == frame;
        if (next < kept.size() && frame == kept[next].Text) {
            if (kept[next].Kind == "device" && peerLog != nullptr) {
                if (!fromPeer) return fail(i, "came in, but the peer did not send it next");
                ++p;
            }
            held = after;
            j = next + 1;
            ++matched;
            continue;
        }
        uint32_t id = IdentifierOf(frame);
        bool filtered = frame.find("#R") != std::string::npos || id > CAN_SFF_MASK ||
                        held.count(id) == 0 || after.count(id) == 0;
        if (!fromPeer || !filtered) {
            return fail(i, ("is not the journal's next frame (" +
                            (next < kept.size() ? kept[next].Text : std::string("end")) +
                            ") nor a frame of the peer's the filters kept out")
                               .c_str());
        }
        ++p;
        outside.insert(frame.substr(0, frame.find('#')));
    }
    if (matched != frames || matched == 0) {
        std::printf("FAIL candump's log holds %zu of the journal's %zu frames\n", matched, frames);
        return 1;
    }
    if (p != peer.size()) return fail(seen.size(), "came before the peer's last frames");
    std::string note;
    if (late > 0) note = " (" + std::to_string(late) + " journaled after the driver's next)";
    if (!outside.empty()) {
        note += "; " + std::to_string(seen.size() - matched) +
                " more, from the peer, kept out by the receive filters: identifiers";
        for (const auto& id : outside) note += " " + id;
    }
    std::printf("ok   candump's log matches the frame journal: %zu frames%s\n", matched,
                note.c_str());
    return 0;
}

// Emulated nodes on a SocketCAN interface: every frame from the bus goes to
// each node, and each answer onto the bus, as the virtual bus carries them;
// each frame sent is logged ("node FRAME") at once.
int RunNodes(const char* interface, const char* readings, const char* sentLog,
             const std::vector<int>& ids) {
    std::vector<std::unique_ptr<test::CanopenIoNode>> nodes;
    std::vector<test::CanopenIoNode*> all;
    for (int id : ids) {
        nodes.push_back(std::make_unique<test::CanopenIoNode>(static_cast<uint8_t>(id)));
        all.push_back(nodes.back().get());
    }
    test::LoadReadings(readings, all);
    int fd = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(if_nametoindex(interface));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::printf("FAIL nodes: no socket on %s (%s)\n", interface, std::strerror(errno));
        return 1;
    }
    FILE* sent = std::fopen(sentLog, "w");
    if (sent == nullptr) return 1;
    for (;;) {
        can_frame kernel{};
        ssize_t got = recv(fd, &kernel, sizeof kernel, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return 1;
        CanFrame frame;
        if (got != sizeof kernel || !FromKernelFrame(kernel, &frame)) continue;
        for (auto* node : all) {
            std::vector<CanFrame> answers;
            node->Respond(frame, answers);
            for (const CanFrame& answer : answers) {
                can_frame out = ToKernelFrame(answer);
                if (write(fd, &out, sizeof out) != sizeof out) return 1;
                std::fprintf(sent, "node %s\n", LogText(answer).c_str());
                std::fflush(sent);
            }
        }
    }
}

// The system of the CANopen example through the exports, as a host runs it;
// every reply goes into the results, so that two runs compare line by line.
int RunScan(const char* dir, const char* results, const char* journal) {
    using test::Request;
    constexpr int32_t kNo = 99, kAll = 100;
    if (chdir(dir) != 0) {
        std::printf("FAIL scan: cannot enter %s\n", dir);
        return 1;
    }
    const bool virtualBus = SocketCanInterfaceOf(0).empty();
    std::vector<std::unique_ptr<test::EmulatedCanopenNode>> nodes;
    if (virtualBus) {
        std::vector<test::CanopenIoNode*> all;
        for (uint8_t id : {5, 6}) {
            nodes.push_back(std::make_unique<test::EmulatedCanopenNode>(0, id));
            all.push_back(nodes.back().get());
        }
        test::LoadReadings("Emu_Node.txt", all);
    }
    std::ofstream out(results);
    auto note = [&](const std::string& what, const test::Reply& r) {
        char line[128];
        std::snprintf(line, sizeof line, "%-24s error %8" PRIx32 "h  value %12.3f  status %08" PRIx32 "h",
                      what.c_str(), static_cast<uint32_t>(r.Error), r.Value, r.Status);
        out << line << '\n';
    };
    const int64_t start = NowMs();
    note("SystStat 8", Request(func::SystStat, 0, kNo, kNo, kNo, kNo, 8));
    NoteObjectEvents(0);
    note("SendData 0 0 0 0 64", Request(func::SendData, 0, 0, 0, 0, 64, 0xA5C3));
    note("SendData 0 0 0 0 65", Request(func::SendData, 0, 0, 0, 0, 65, 0x1234));
    for (int32_t u = 0; u < 2; ++u) {
        for (int32_t c = 64; c < 66; ++c) {
            note("TakeData 0 0 0 " + std::to_string(u) + " " + std::to_string(c),
                 Request(func::TakeData, 0, 0, 0, u, c, 0));
        }
    }
    // A request waits at most half the host time-out (then warns 0x10002):
    // the scan goes on over as many SystStat 76 requests as it takes, a number
    // that depends on the timing, so only their end is noted.
    constexpr int32_t kClientTimeout = 0x10002;
    const uint32_t before = test::ScansFinished();
    test::Reply scan{};
    for (int i = 0; i < 20 && test::ScansFinished() == before; ++i) {
        scan = Request(func::SystStat, 0, kNo, kNo, kNo, kNo, 76);
        if (scan.Error == kClientTimeout) scan.Error = 0;
    }
    note("SystStat 76 until done", scan);
    NoteObjectEvents(0);
    note("SystInfo 1", Request(func::SystInfo, 0, kNo, kNo, kNo, kNo, 1));
    note("ReadAll", Request(func::ReadAll, kAll, kAll, kAll, kAll, kAll, 0));
    for (int32_t u = 0; u < 2; ++u) {
        for (int32_t c = 0; c < 66; ++c) {
            note("ScanChan 0 0 0 " + std::to_string(u) + " " + std::to_string(c),
                 Request(func::ScanChan, 0, 0, 0, u, c, 0));
        }
    }
    note("SystStat 0", Request(func::SystStat, 0, kNo, kNo, kNo, kNo, 0));
    std::printf("     the CANopen system on %s: %.1f s\n", virtualBus ? "the virtual bus" : "vcan0",
                static_cast<double>(NowMs() - start) / 1000);
    bool written = out.good();
    if (journal != nullptr) written = WriteJournal(journal, 0) && written;
    return written ? 0 : 1;
}

}  // namespace
}  // namespace tavrin::nican

int main(int argc, char** argv) {
    using namespace tavrin::nican;
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "compare" && (argc == 4 || argc == 5)) {
        return Compare(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (mode == "scan" && (argc == 4 || argc == 5)) {
        return RunScan(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (mode == "nodes" && argc >= 6) {
        std::vector<int> ids;
        for (int i = 5; i < argc; ++i) ids.push_back(std::atoi(argv[i]));
        return RunNodes(argv[2], argv[3], argv[4], ids);
    }
    if (mode != "run" || argc != 3) {
        std::fprintf(stderr,
                     "usage: %s run JOURNAL | nodes IF READINGS SENT ID... |"
                     " scan DIR RESULTS [JOURNAL] | compare LOG JOURNAL [PEER]\n",
                     argv[0]);
        return 2;
    }
    CheckFramesBothWays();
    CheckFilters();
    CheckBusOffAndDown();
    CheckBitRate();
    Check(WriteJournal(argv[2], 0), "vcan0: journal written, every driver frame taken");
    CheckReset();  // last: the reset empties the journal too
    std::printf("checks: %d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
