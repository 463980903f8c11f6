// The bridge's exports: the functions a SCADA system's control scripts call.
// Each reads a fixed layout of elements from its input list, calls the engine,
// appends new elements (owned by the output list from then on) to its output
// list and returns an int. They are exported under their C++ names, which
// encode the signature int(const DynVar&, DynVar&).
//
// Threads: each holds the engine's one process-wide lock (tavrin.h,
// LockEngine_D) for its whole call, so calls from several threads run one at a
// time, their engine requests back to back, and every wait is bounded as the
// engine's exports' are.
#pragma once

#include "pvss_vars.h"

#define PEXLOW_EXPORT __attribute__((visibility("default")))

// Simple exports.
PEXLOW_EXPORT int OneInOutBy5(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int RandomInteger_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int Random32integers_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int ShowIntegers_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int ShowFloats_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int StartSender_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int RawToPhysLimits_C(const DynVar& in, DynVar& out);

// Set/get exports and the readers of their result cache.
PEXLOW_EXPORT int SetGetByAddress_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int SetGet32data(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int SetGet32statEror(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int SetGet64data(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int SetGet64statEror(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int GetGroup16data(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int GetGroup16statEror(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int CopyStatEror(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int CopyIntegers_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int CopyFloats_C(const DynVar& in, DynVar& out);

// Text exports: error and event texts, device strings, control-script lines.
PEXLOW_EXPORT int GetErrorStrings_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int GetEventStrings_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int TakeDCSstring_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int SendDCSstring_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int MakeNextControl_C(const DynVar& in, DynVar& out);

// Channel names and addresses.
PEXLOW_EXPORT int GetAddressByName_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int GetNameByAddress_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int ListAddressesByBroadName_C(const DynVar& in, DynVar& out);
PEXLOW_EXPORT int GetAddressFromList_C(const DynVar& in, DynVar& out);
