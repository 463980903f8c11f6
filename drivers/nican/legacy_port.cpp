/*
 * Opens CAN interfaces by the fixed names CAN0 to CAN3 into GlobalObj, opens one CAN object per
 * node id into OldObjTab, and writes arbitrary frames on an opened interface. It keeps no record
 * of what it opened beyond these handles, so nothing is closed before a reopen. OpenNIcanPort has
 * to run before SendAnyFrame or CloseNIcanGlobalObj on the same port, since both use
 * GlobalObj[port]. Each open runs ncConfig and then ncOpenObject, and a configuration failure ends
 * the call before the open.
 */
#include "drivers/nican/legacy_port.h"

#include <cstdio>
#include <cstring>

#include "drivers/nican/nican_layer.h"
#include "drivers/nican/nican_status.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "platform/nican/nican.h"

namespace tavrin {

// Indexed by node id; 0 means no object has been opened there since the last reset.
uint32_t OldObjTab[kOldObjCount];

void ResetLegacyPort() {
    std::memset(OldObjTab, 0, sizeof OldObjTab);
}

namespace {

constexpr uint32_t kLegacyReadQueue = 250;
constexpr int32_t kLegacyPorts = 4;  // "CAN0" to "CAN3"
constexpr int32_t kStdObjKindSend = kObjKindWrite;
constexpr int32_t kStdObjKindNone = 4;  // has no attribute row

bool ValidPort(int32_t port) {
    // Both limits apply, so a port of 0-3 still fails if GlobalObj has fewer entries.
    return port >= 0 && port < kLegacyPorts && port < kGlobalObjCount;
}

}  // namespace

uint32_t LegacyBitRate(int32_t kbits) {
    switch (kbits) {
        case 50:
        case 100:
        case 125:
        case 250:
        case 500:
        case 1000:
            // For example 125 gives 125000; any other rate, such as 200, gives 0, which is handed
            // to ncConfig as it is.
            return static_cast<uint32_t>(kbits) * 1000;
        default:
            return 0;
    }
}

int OpenNIcanPort(int32_t port, int32_t kbits) {
    if (!ValidPort(port)) return kIndexBadArgument;
    char name[8];
    std::snprintf(name, sizeof name, "CAN%d", port);
    uint32_t ids[kNetAttrCount];
    uint32_t values[kNetAttrCount];
    NetIntfAttrList(LegacyBitRate(kbits), kLegacyReadQueue, ids, values);
    int r =
        NIcanStatusCheck(ncConfig(name, kNetAttrCount, ids, values), "OpenNIcanPort(): ncConfig()");
    if (r != 0) return r;
    return NIcanStatusCheck(ncOpenObject(name, &GlobalObj[port]),
                            "OpenNInetIntfObj(): ncOpenObject()");
}

int OpenNIcanStdObj(int32_t port, int32_t code, int32_t node, int32_t direction) {
    if (node < 0 || node >= kOldObjCount) return kIndexBadArgument;
    char name[32];
    // Port 2, code 0x180 and node 5 give "CAN2::STD389", because code | node is printed in
    // decimal.
    std::snprintf(name, sizeof name, "CAN%d::STD%d", port >= 0 && port < kLegacyPorts ? port : 0,
                  code | node);
    uint32_t ids[kObjAttrMax];
    uint32_t values[kObjAttrMax];
    // When the kind has no row in NIcanObjAttrList, it returns 0 and ncConfig gets an empty
    // attribute list.
    int count =
        NIcanObjAttrList(direction != 0 ? kStdObjKindSend : kStdObjKindNone, 1, 8, ids, values);
    int r = NIcanStatusCheck(ncConfig(name, static_cast<uint32_t>(count), ids, values), "ncConfig");
    if (r != 0) return r;
    return NIcanStatusCheck(ncOpenObject(name, &OldObjTab[node]), "ncOpenObject");
}

int CloseNIcanStdObj(int32_t node) {
    if (node < 0 || node >= kOldObjCount) return kIndexBadArgument;
    // The close is made whatever OldObjTab[node] holds, 0 included.
    ncCloseObject(OldObjTab[node]);
    return 0;
}

int CloseNIcanGlobalObj(int32_t port) {
    if (!ValidPort(port)) return kIndexBadArgument;
    return NIcanStatusCheck(ncCloseObject(GlobalObj[port]), "ncCloseObject GlobalObj");
}

int SendAnyFrame(int32_t port, int32_t code, int32_t node, int32_t length, int32_t d1, int32_t d2) {
    if (!ValidPort(port) || length < -8 || length > 8) return kIndexBadArgument;
    NIcanFrame frame;
    frame.Identifier = (static_cast<uint32_t>(code) & 0x780) | (static_cast<uint32_t>(node) & 0x7F);
    if (length <= 0) {
        frame.Remote = 1;
        // Length -3 gives a remote frame asking for 3 bytes, and length 0 gives a remote frame of
        // 0 bytes.
        frame.Length = static_cast<uint8_t>(-length);
    } else {
        frame.Length = static_cast<uint8_t>(length);
        uint8_t bytes[8];
        PutLe32(bytes, static_cast<uint32_t>(d1));
        PutLe32(bytes + 4, static_cast<uint32_t>(d2));
        // Length 5, for example, takes all four bytes of d1 and the low byte of d2.
        for (int i = 0; i < length; ++i) frame.Data[i] = bytes[i];
    }
    return NIcanStatusCheck(WriteNIcanFrame(GlobalObj[port], frame), "SendAnyFrame(): ncWrite");
}

}  // namespace tavrin
