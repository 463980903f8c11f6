/*
 * Loads one group file into a row of GroupTable and, for the first group only, sets the Write,
 * Read and Event channel addresses from the lines that name them. Each line after the header gives
 * a host, node, port, unit, channel and member number. The address is range-checked before
 * anything is stored, and a line that fails the check ends the load with its code recorded.
 * ResetGroupAddresses puts the two channel addresses back to the 99 marker.
 */
#include "engine/model/group_file.h"

#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/config_files.h"
#include "engine/model/config_reader.h"
#include "engine/model/tables.h"

namespace tavrin {

namespace {
constexpr AddrWords kNoAddress = {99, 99, 99, 99, 99};
}

AddrWords WriteAddr = kNoAddress;
AddrWords ReadAddr = kNoAddress;

void ResetGroupAddresses() {
    WriteAddr = kNoAddress;
    ReadAddr = kNoAddress;
}

int ReadGroupFile(int32_t g) {
    if (g < 0 || g >= kGroupCount) return static_cast<int>(ErrGroupFile);
    ConfigFile file(CnfFileNames.Group[g]);
    if (!file.IsOpen()) return static_cast<int>(ErrGroupFile);
    // The header's result is not checked; an empty file simply makes the first Next fail, so the
    // load returns 0 with nothing stored.
    file.SkipLine();
    ConfigWords w;
    // A file that ends before its 99 line ends the group there.
    for (int line = 0; line < kGroupMembers && file.Next(&w); ++line) {
        // Only the host word is read unquoted, so a quoted node, port, unit or channel reads 0
        // here.
        int32_t hs = w.DecimalUnquoted(1);
        if (hs == kListEnd) break;
        int32_t nd = w.Decimal(2), pr = w.Decimal(3), un = w.Decimal(4), ch = w.Decimal(5);
        // Group members lie on node 0.
        if (ErrorCode code = FirstBadLevel({{hs, 1, ErrHostMax},
                                            {nd, 1, ErrNodeMax},
                                            {pr, 2, ErrPortMax},
                                            {un, 16, ErrUnitMax},
                                            {ch, kChanCount, ErrChanMax}})) {
            SetDCSerror(code, hs, nd, pr, un, ch);
            return static_cast<int>(code);
        }
        // A line with kListEnd in any of these four parts stores no member and names no channel.
        if (nd == kListEnd || pr == kListEnd || un == kListEnd || ch == kListEnd) continue;

        // Member numbers 1-16; tested before the subtraction, which a far-out
        // number would overflow.
        const int32_t member = w.Decimal(6);
        if (member >= 1 && member <= kGroupMembers) {
            const int32_t m = member - 1;
            GroupTable[g][m] = GroupMember{static_cast<uint8_t>(hs), static_cast<uint8_t>(nd),
                                           static_cast<uint8_t>(pr), static_cast<uint8_t>(un),
                                           static_cast<uint8_t>(ch)};
        }
        // An address is taken even when its member number lies outside 1-16 and the line therefore
        // filled no GroupTable entry; a later line with the same name replaces an earlier one.
        if (g != 0) continue;
        const AddrWords address{hs, nd, pr, un, ch};
        if (w.Is(7, "Write")) WriteAddr = address;
        if (w.Is(7, "Read")) ReadAddr = address;
        if (w.Is(7, "Event")) EventAddr = address;
    }
    return 0;
}

}  // namespace tavrin
