// An emulated CANopen I/O node of the kind the VORQ back end drives: 64
// analogue inputs and two 8-bit digital ports, node id N (1-127).
//
// CanopenIoNode is the node's behaviour, free of any bus: Respond takes one
// frame seen on the bus and appends the node's answers, so any transport can
// carry it. EmulatedCanopenNode puts it on the virtual bus of an interface.
//
// What the node does, as a real one would:
// - NMT (identifier 0x000, {command, N or 0}): 0x01 start (operational), 0x02
//   stop, 0x80 pre-operational, 0x81 reset node, 0x82 reset communication. A
//   reset sends the boot-up message 0x700 + N {0x00} and leaves the node
//   pre-operational; resetting the communication restores the communication
//   objects (0x1801) to their defaults, resetting the node restores all objects.
//   The node starts pre-operational.
// - SDO (0x600 + N, answered on 0x580 + N) in pre-operational and operational:
//   expedited downloads and uploads of 0x1801 sub 2 (transmission type of the
//   second transmit PDO, u8, default 0xFE), 0x1801 sub 5 (its event timer, u16,
//   default 0) and 0x2100 sub 1-4 (u8: channels 1-64, default 64; rate code;
//   input-range code; sub 4). Unknown objects, unknown sub-indexes, a size that
//   does not match, segmented transfers and refused values get an abort answer
//   {0x80, index, sub, abort code} and change nothing.
// - PDOs, in operational only: a remote request on 0x180 + N is answered with
//   the digital inputs {port 0, port 1, 0 ...}; data on 0x200 + N and 0x300 + N
//   are the receive PDOs of the digital outputs (kept as received); a SYNC
//   (0x080) is answered, when the transmission type is 1-240 and the SYNC is
//   the type's n-th, by one frame of the second transmit PDO, 0x280 + N
//   {channel, 0, value low, value high, 0, 0, 0, 0}, the channel rotating from
//   one SYNC to the next over channels 0 to (0x2100 sub 1) - 1.
// - Stopped: NMT only.
//
// Fault knobs: Silent (answers nothing at all, though it still acknowledges
// frames, as any node on the bus does), StaleData (sends no PDOs, so the
// driver's objects keep their old frames; NMT and SDO still work),
// DropSyncAnswers (the answers to the next n SYNCs are lost, the rotation goes
// on), AbortSdo (every transfer of one entry aborted), RefuseValue (a
// download of one value to one entry aborted with 0x06090030) and
// LateSdoAnswers (each SDO answer, abort or not, held back and sent with the
// answers to the next frame the node sees).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/nican/control.h"
#include "tests/support/emulated_device.h"

namespace tavrin::test {

class CanopenIoNode {
  public:
    static constexpr int kAnalogueChannels = 64;
    static constexpr uint32_t kAbortUnknownCommand = 0x05040001;
    static constexpr uint32_t kAbortNoObject = 0x06020000;
    static constexpr uint32_t kAbortSizeMismatch = 0x06070010;
    static constexpr uint32_t kAbortNoSubindex = 0x06090011;
    static constexpr uint32_t kAbortValueRange = 0x06090030;
    static constexpr uint32_t kAbortGeneral = 0x08000000;

    enum class NmtState : uint8_t { Stopped = 0x04, Operational = 0x05, PreOperational = 0x7F };

    explicit CanopenIoNode(uint8_t nodeId);
    virtual ~CanopenIoNode() = default;

    // One frame seen on the bus; the node's answers are appended to `answers`.
    void Respond(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers);

    uint8_t NodeId() const { return id_; }

    // Readings: analogue channel 0-63 (others ignored), the two digital input ports.
    void SetReading(int channel, uint16_t value);
    uint16_t Reading(int channel) const;
    void SetDigitalInputs(uint8_t port0, uint8_t port1);
    uint8_t DigitalInput(int port) const { return inputs_[port != 0 ? 1 : 0]; }

    // What the node was told.
    NmtState State() const { return state_; }
    int BootCount() const { return boots_; }
    // The value of an entry of its object dictionary; none for an unknown entry.
    std::optional<uint32_t> ObjectValue(uint16_t index, uint8_t sub) const;
    // The data of the last receive PDO on 0x200 + N (which 0) or 0x300 + N (which 1).
    const std::array<uint8_t, 8>& Output(int which) const { return outputs_[which != 0 ? 1 : 0]; }
    int OutputCount(int which) const { return outputCount_[which != 0 ? 1 : 0]; }
    int SyncCount() const { return syncs_; }
    // Analogue frames sent, and the channel the next one carries.
    int AnalogueFramesSent() const { return analogueSent_; }
    int NextAnalogueChannel() const { return nextChannel_; }

    // Fault knobs.
    void SetSilent(bool silent) { silent_ = silent; }
    void SetStaleData(bool stale) { stale_ = stale; }
    void DropSyncAnswers(int count = 1) { dropSyncs_ = count; }
    void AbortSdo(uint16_t index, uint8_t sub, uint32_t abortCode = kAbortGeneral);
    void RefuseValue(uint16_t index, uint8_t sub, uint32_t value);
    void SetLateSdoAnswers(bool late) { lateSdo_ = late; }

  private:
    struct Entry {
        uint16_t Index;
        uint8_t Sub;
        uint8_t Size;        // bytes
        bool Communication;  // restored by a reset of the communication
        uint32_t Default;
        uint32_t Value;
    };
    struct Refusal {
        uint16_t Index;
        uint8_t Sub;
        bool AnyValue;
        uint32_t Value;
        uint32_t Code;
    };

    Entry* Find(uint16_t index, uint8_t sub);
    const Entry* Find(uint16_t index, uint8_t sub) const;
    void Nmt(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers);
    void Reset(bool allObjects, std::vector<nican::CanFrame>& answers);
    void Sdo(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers);
    void Sync(std::vector<nican::CanFrame>& answers);
    nican::CanFrame Frame(uint32_t identifier, std::initializer_list<uint8_t> data) const;
    nican::CanFrame SdoAbort(uint16_t index, uint8_t sub, uint32_t code) const;
    const Refusal* RefusalOf(uint16_t index, uint8_t sub, const uint32_t* value) const;

    uint8_t id_;
    NmtState state_ = NmtState::PreOperational;
    std::vector<Entry> objects_;
    std::vector<Refusal> refusals_;
    std::array<uint16_t, kAnalogueChannels> readings_{};
    uint8_t inputs_[2] = {};
    std::array<std::array<uint8_t, 8>, 2> outputs_{};
    int outputCount_[2] = {};
    int boots_ = 0;
    int syncs_ = 0;
    int syncsSinceSend_ = 0;
    int nextChannel_ = 0;
    int analogueSent_ = 0;
    bool silent_ = false;
    bool stale_ = false;
    int dropSyncs_ = 0;
    bool lateSdo_ = false;
    std::vector<nican::CanFrame> heldSdo_;  // SDO answers held back for the next frame
};

// Gives nodes their readings from a readings file (the example systems'
// Emu_Node.txt): after a header line, lines "node first last value step" give
// channels first to last of that node the readings value + step x (channel -
// first); channels 64 and 65 are the two digital input ports (their low byte).
// A later line overrides an earlier one. A missing file changes nothing.
void LoadReadings(const char* file, const std::vector<CanopenIoNode*>& nodes);

// The node on the virtual bus of interface `bus` ("CAN<bus>"), attached while it lives.
class EmulatedCanopenNode : public EmulatedDevice, public CanopenIoNode {
  public:
    EmulatedCanopenNode(int bus, uint8_t nodeId) : EmulatedDevice(bus), CanopenIoNode(nodeId) {}

  protected:
    void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) override {
        Respond(frame, answers);
    }
};

}  // namespace tavrin::test
