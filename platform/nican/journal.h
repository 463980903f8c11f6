// Inside the stand-in: how the entry points write the journal and take the
// injected faults.
#pragma once

#include <cstdint>
#include <string>

#include "platform/nican/control.h"

namespace tavrin::nican {

// The next sequence number; a call takes one when it starts, a frame when it passes.
uint64_t NextSequence();
void RecordCall(CallRecord&& call);
// Returns the frame's sequence number.
uint64_t RecordFrame(int bus, FrameSource source, bool acknowledged, const CanFrame& frame);

// Takes the first injected fault that matches the call; false when none does.
bool TakeFault(EntryPoint entry, uint32_t handle, const std::string& name, uint32_t* status);

// Empties the journal, restarts its sequence and drops every injected fault.
void ResetJournal();

}  // namespace tavrin::nican
