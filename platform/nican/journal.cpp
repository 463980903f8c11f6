#include "platform/nican/journal.h"

#include <deque>

namespace tavrin::nican {

namespace {

uint64_t sequence = 0;
std::deque<CallRecord> calls;
std::deque<FrameRecord> frames;
std::deque<Fault> faults;

template <typename Record>
void Keep(std::deque<Record>& journal, Record&& record) {
    // At the limit the oldest record goes before the new one is added, so the size never exceeds
    // kJournalLimit.
    if (journal.size() >= kJournalLimit) journal.pop_front();
    journal.push_back(std::move(record));
}

}  // namespace

uint64_t NextSequence() {
    return ++sequence;
}

void RecordCall(CallRecord&& call) {
    Keep(calls, std::move(call));
}

uint64_t RecordFrame(int bus, FrameSource source, bool acknowledged, const CanFrame& frame) {
    const uint64_t number = NextSequence();
    Keep(frames, FrameRecord{number, bus, source, acknowledged, frame});
    return number;
}

std::vector<CallRecord> Calls() {
    return {calls.begin(), calls.end()};
}

std::vector<FrameRecord> Frames() {
    return {frames.begin(), frames.end()};
}

void ClearJournal() {
    calls.clear();
    frames.clear();
}

void ResetJournal() {
    ClearJournal();
    ClearFaults();
    sequence = 0;
}

void InjectFault(const Fault& fault) {
    // A fault with a Count of zero or less could never fire, so it is not stored.
    if (fault.Count > 0) faults.push_back(fault);
}

void ClearFaults() {
    faults.clear();
}

bool TakeFault(EntryPoint entry, uint32_t handle, const std::string& name, uint32_t* status) {
    // Faults are tried in the order injected, and only the first match is used.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->Entry != entry) continue;
        if (it->Handle != 0 && it->Handle != handle) continue;
        if (!it->Name.empty() && it->Name != name) continue;
        *status = it->Status;
        if (--it->Count == 0) faults.erase(it);
        return true;
    }
    return false;
}

}  // namespace tavrin::nican
