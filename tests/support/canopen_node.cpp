/*
 * Emulates one CANopen I/O node for the tests. The constructor builds a small object dictionary,
 * and Respond takes every frame seen on the bus. Respond routes the frame by identifier and NMT
 * state to Nmt, Sdo, Sync or the PDO handling, and each of these appends its answer frames to the
 * caller's vector. The fault-knob fields are checked along that path, and late SDO answers wait in
 * heldSdo_ until the next call. LoadReadings fills the readings of several nodes from a text file.
 */
#include "tests/support/canopen_node.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace tavrin::test {

namespace {

// Function bases. The node's own identifiers are base + id_; for node 5 the SDO requests come on
// 0x605 and the answers go out on 0x585.
constexpr uint32_t kNmtId = 0x000;
constexpr uint32_t kSyncId = 0x080;
constexpr uint32_t kTpdo1 = 0x180, kRpdo1 = 0x200, kTpdo2 = 0x280, kRpdo2 = 0x300;
constexpr uint32_t kSdoServer = 0x580, kSdoClient = 0x600, kBootUp = 0x700;

constexpr uint8_t kNmtStart = 0x01, kNmtStop = 0x02, kNmtPreOperational = 0x80;
constexpr uint8_t kNmtResetNode = 0x81, kNmtResetCommunication = 0x82;

// SDO command specifiers (top three bits of byte 0).
constexpr uint8_t kCcsDownload = 1, kCcsUpload = 2, kCcsAbort = 4;
constexpr uint8_t kDownloadAnswer = 0x60;
constexpr uint8_t kSdoAbort = 0x80;
constexpr uint8_t kExpedited = 0x02, kSizeGiven = 0x01;

constexpr int kMaxSyncType = 240;  // transmission types 1-240: every n-th SYNC

}  // namespace

// The id is masked to seven bits, so 0x85 becomes node 5. The entry fields are Index, Sub, Size,
// Communication, Default and Value, and each Value starts at its Default; only the 0x1801 entries
// are restored by a communication reset.
CanopenIoNode::CanopenIoNode(uint8_t nodeId) : id_(nodeId & 0x7F) {
    objects_ = {
        {0x1801, 2, 1, true, 0xFE, 0xFE},  // transmission type: event-driven until set
        {0x1801, 5, 2, true, 0, 0},        // event timer
        {0x2100, 1, 1, false, kAnalogueChannels, kAnalogueChannels},
        {0x2100, 2, 1, false, 0, 0},
        {0x2100, 3, 1, false, 0, 0},
        {0x2100, 4, 1, false, 0, 0},
    };
}

// Channels outside 0-63 are ignored here, and Reading gives 0 for them.
void CanopenIoNode::SetReading(int channel, uint16_t value) {
    if (channel >= 0 && channel < kAnalogueChannels) readings_[channel] = value;
}

uint16_t CanopenIoNode::Reading(int channel) const {
    return channel >= 0 && channel < kAnalogueChannels ? readings_[channel] : 0;
}

void CanopenIoNode::SetDigitalInputs(uint8_t port0, uint8_t port1) {
    inputs_[0] = port0;
    inputs_[1] = port1;
}

std::optional<uint32_t> CanopenIoNode::ObjectValue(uint16_t index, uint8_t sub) const {
    const Entry* e = Find(index, sub);
    if (e == nullptr) return std::nullopt;
    return e->Value;
}

// A refusal made with AnyValue matches uploads and downloads of the entry alike, whatever the
// value. Refusals pile up, and RefusalOf returns the first match, so an earlier refusal decides
// the abort code.
void CanopenIoNode::AbortSdo(uint16_t index, uint8_t sub, uint32_t abortCode) {
    refusals_.push_back({index, sub, true, 0, abortCode});
}

// Only a download of exactly `value` to this entry matches, and it always answers with
// kAbortValueRange.
void CanopenIoNode::RefuseValue(uint16_t index, uint8_t sub, uint32_t value) {
    refusals_.push_back({index, sub, false, value, kAbortValueRange});
}

CanopenIoNode::Entry* CanopenIoNode::Find(uint16_t index, uint8_t sub) {
    for (Entry& e : objects_) {
        if (e.Index == index && e.Sub == sub) return &e;
    }
    return nullptr;
}

const CanopenIoNode::Entry* CanopenIoNode::Find(uint16_t index, uint8_t sub) const {
    // The const lookup reuses the mutable one, so both search the same linear list.
    return const_cast<CanopenIoNode*>(this)->Find(index, sub);
}

// A null `value` (an upload) matches only AnyValue refusals, so RefuseValue never blocks reads.
const CanopenIoNode::Refusal* CanopenIoNode::RefusalOf(uint16_t index, uint8_t sub,
                                                       const uint32_t* value) const {
    for (const Refusal& r : refusals_) {
        if (r.Index != index || r.Sub != sub) continue;
        if (r.AnyValue || (value != nullptr && *value == r.Value)) return &r;
    }
    return nullptr;
}

nican::CanFrame CanopenIoNode::Frame(uint32_t identifier,
                                     std::initializer_list<uint8_t> data) const {
    return test::DataFrame(identifier, data);
}

nican::CanFrame CanopenIoNode::SdoAbort(uint16_t index, uint8_t sub, uint32_t code) const {
    // Index and abort code go out little-endian; for example, code 0x06090030 gives data bytes 30
    // 00 09 06 after the sub-index.
    return Frame(kSdoServer + id_,
                 {kSdoAbort, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub,
                  static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                  static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)});
}

void CanopenIoNode::Respond(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) {
    // A silent node returns before flushing, so answers held back stay held until it speaks again.
    if (silent_) return;
    // SDO answers held back go out now, before the answers to this frame.
    answers.insert(answers.end(), heldSdo_.begin(), heldSdo_.end());
    heldSdo_.clear();
    const uint32_t id = frame.Identifier;
    // NMT is served in every state, SDO in every state but Stopped, and SYNC and PDOs only in
    // Operational.
    if (id == kNmtId) {
        if (!frame.Remote) Nmt(frame, answers);
        return;
    }
    if (state_ == NmtState::Stopped) return;
    if (id == kSdoClient + id_) {
        // With late answers on, the SDO answer goes to heldSdo_ and leaves with the next frame's
        // answers.
        if (!frame.Remote) Sdo(frame, lateSdo_ ? heldSdo_ : answers);
        return;
    }
    if (state_ != NmtState::Operational) return;
    if (id == kSyncId && !frame.Remote) {
        Sync(answers);
    } else if (id == kTpdo1 + id_ && frame.Remote) {
        if (!stale_)
            answers.push_back(Frame(kTpdo1 + id_, {inputs_[0], inputs_[1], 0, 0, 0, 0, 0, 0}));
    } else if ((id == kRpdo1 + id_ || id == kRpdo2 + id_) && !frame.Remote) {
        // The buffer is zeroed before the copy, so a three-byte frame leaves bytes 3-7 at zero.
        // The count grows even for an empty frame.
        const int which = id == kRpdo1 + id_ ? 0 : 1;
        outputs_[which] = {};
        std::copy_n(frame.Data, std::min<int>(frame.Length, 8), outputs_[which].begin());
        ++outputCount_[which];
    }
}

void CanopenIoNode::Nmt(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) {
    // The second byte must name this node or be 0, which addresses every node; unknown commands
    // change nothing.
    if (frame.Length < 2 || (frame.Data[1] != id_ && frame.Data[1] != 0)) return;
    switch (frame.Data[0]) {
        case kNmtStart:
            state_ = NmtState::Operational;
            break;
        case kNmtStop:
            state_ = NmtState::Stopped;
            break;
        case kNmtPreOperational:
            state_ = NmtState::PreOperational;
            break;
        case kNmtResetNode:
            Reset(true, answers);
            break;
        case kNmtResetCommunication:
            Reset(false, answers);
            break;
        default:
            break;
    }
}

// syncs_ and analogueSent_ keep counting across resets; only the SYNC divider and the channel
// rotation start over.
void CanopenIoNode::Reset(bool allObjects, std::vector<nican::CanFrame>& answers) {
    for (Entry& e : objects_) {
        if (allObjects || e.Communication) e.Value = e.Default;
    }
    syncsSinceSend_ = 0;
    nextChannel_ = 0;
    state_ = NmtState::PreOperational;
    ++boots_;
    answers.push_back(Frame(kBootUp + id_, {0x00}));
}

void CanopenIoNode::Sdo(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) {
    // Frames that are not exactly eight bytes get no answer at all, not even an abort.
    if (frame.Length != 8) return;
    const uint8_t command = frame.Data[0];
    // The index is little-endian: bytes 00 21 give 0x2100.
    const uint16_t index = static_cast<uint16_t>(frame.Data[1] | frame.Data[2] << 8);
    const uint8_t sub = frame.Data[3];
    // For example, 0x2F gives 1 (download), 0x40 gives 2 (upload) and 0x80 gives 4 (abort).
    const uint8_t ccs = command >> 5;
    if (ccs == kCcsAbort) return;  // the client gave up a transfer: nothing to answer
    if (ccs != kCcsDownload && ccs != kCcsUpload) {
        answers.push_back(SdoAbort(index, sub, kAbortUnknownCommand));
        return;
    }
    Entry* entry = Find(index, sub);
    if (entry == nullptr) {
        // Sub 5 of 0x2100 aborts with kAbortNoSubindex, while index 0x3000 aborts with
        // kAbortNoObject.
        bool indexKnown = std::any_of(objects_.begin(), objects_.end(),
                                      [&](const Entry& e) { return e.Index == index; });
        answers.push_back(SdoAbort(index, sub, indexKnown ? kAbortNoSubindex : kAbortNoObject));
        return;
    }
    if (ccs == kCcsUpload) {
        // Refusals are checked only for existing entries, so a refusal on an unknown entry never
        // shows.
        if (const Refusal* r = RefusalOf(index, sub, nullptr)) {
            answers.push_back(SdoAbort(index, sub, r->Code));
            return;
        }
        const uint8_t size = entry->Size;
        // The unused-byte count sits in bits 2-3: size 1 gives 0x4F and size 2 gives 0x4B. The
        // index bytes are echoed back as received.
        const uint8_t answer = static_cast<uint8_t>(0x43 | (4 - size) << 2);  // expedited, sized
        const uint32_t v = entry->Value;
        answers.push_back(Frame(kSdoServer + id_,
                                {answer, frame.Data[1], frame.Data[2], sub, static_cast<uint8_t>(v),
                                 static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                 static_cast<uint8_t>(v >> 24)}));
        return;
    }
    if ((command & kExpedited) == 0) {  // segmented transfers are not served
        answers.push_back(SdoAbort(index, sub, kAbortUnknownCommand));
        return;
    }
    // Bits 2-3 count the unused bytes: 0x2F means one data byte and 0x2B means two. Without the
    // size bit, Size bytes are taken as they are.
    if ((command & kSizeGiven) != 0 && 4 - ((command >> 2) & 3) != entry->Size) {
        answers.push_back(SdoAbort(index, sub, kAbortSizeMismatch));
        return;
    }
    uint32_t value = 0;
    // Only Size bytes are read, little-endian from byte 4, and extra bytes are ignored, so a
    // stored value always fits its entry.
    for (int i = 0; i < entry->Size; ++i)
        value |= static_cast<uint32_t>(frame.Data[4 + i]) << 8 * i;
    // The refusal is checked before the range check, so a refused out-of-range count aborts with
    // the refusal's code.
    if (const Refusal* r = RefusalOf(index, sub, &value)) {
        answers.push_back(SdoAbort(index, sub, r->Code));
        return;
    }
    const bool channelCount = index == 0x2100 && sub == 1;
    // Only the channel count is range-checked. 0 or 65 is aborted, while the other entries take
    // any value of their size.
    if (channelCount && (value < 1 || value > kAnalogueChannels)) {
        answers.push_back(SdoAbort(index, sub, kAbortValueRange));
        return;
    }
    entry->Value = value;
    answers.push_back(
        Frame(kSdoServer + id_, {kDownloadAnswer, frame.Data[1], frame.Data[2], sub, 0, 0, 0, 0}));
}

void CanopenIoNode::Sync(std::vector<nican::CanFrame>& answers) {
    // Every SYNC in Operational is counted, even when no frame follows.
    ++syncs_;
    // Both lookups always find their entry, because the dictionary is fixed in the constructor.
    // The default type 0xFE is outside 1-240, so no SYNC is answered until a download sets the
    // type.
    const uint32_t type = Find(0x1801, 2)->Value;
    if (type < 1 || type > kMaxSyncType) return;
    // With type 3, the first two SYNCs only count up, and the third resets the count and sends.
    if (++syncsSinceSend_ < static_cast<int>(type)) return;
    syncsSinceSend_ = 0;
    const int channels = static_cast<int>(Find(0x2100, 1)->Value);
    // If the count drops from 64 to 8 while nextChannel_ is 20, the rotation starts again at
    // channel 0.
    if (nextChannel_ >= channels) nextChannel_ = 0;  // the count was lowered meanwhile
    const int channel = nextChannel_;
    // The rotation moves on before the stale and drop checks, so lost answers skip channels. With
    // 4 channels the order is 0, 1, 2, 3, 0.
    nextChannel_ = (nextChannel_ + 1) % channels;
    if (stale_) return;
    // Only SYNCs that reach the sending point use up a drop.
    if (dropSyncs_ > 0) {
        --dropSyncs_;
        return;
    }
    const uint16_t v = readings_[channel];
    answers.push_back(
        Frame(kTpdo2 + id_, {static_cast<uint8_t>(channel), 0, static_cast<uint8_t>(v),
                             static_cast<uint8_t>(v >> 8), 0, 0, 0, 0}));
    ++analogueSent_;
}

// A file that will not open makes the first getline fail, so nothing changes. Lines without five
// integers are skipped, and ids of no node match nothing.
void LoadReadings(const char* file, const std::vector<CanopenIoNode*>& nodes) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream words(line);
        long id = 0, first = 0, last = 0, value = 0, step = 0;
        if (!(words >> id >> first >> last >> value >> step)) continue;
        for (CanopenIoNode* node : nodes) {
            if (node->NodeId() != id) continue;
            // Channels are clamped to 0-65, but the offset still counts from the given first:
            // first -2, value 0, step 1 gives channel 0 the reading 2.
            for (long c = std::max(first, 0L); c <= last && c < 66; ++c) {
                // The sum is cut to 16 bits: first 2, value 100, step 10 gives channel 4 the
                // reading 120.
                const auto reading = static_cast<uint16_t>(value + step * (c - first));
                if (c < CanopenIoNode::kAnalogueChannels) {
                    node->SetReading(static_cast<int>(c), reading);
                } else if (c == 64) {
                    node->SetDigitalInputs(static_cast<uint8_t>(reading), node->DigitalInput(1));
                } else {
                    node->SetDigitalInputs(node->DigitalInput(0), static_cast<uint8_t>(reading));
                }
            }
        }
    }
}

}  // namespace tavrin::test
