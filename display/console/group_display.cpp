// Refresh of one channel group's values for the console. It walks the group's
// members through the current-request words, after blanking the rows its
// display lines would use.
#include <cstdint>

#include "display/console/console.h"
#include "engine/model/request_words.h"
#include "engine/model/snapshot_reader.h"
#include "engine/model/tables.h"

namespace tavrin {
namespace {

// Both bits of a pair must be set.
constexpr uint32_t kFlagsBlankFirstRow = 0x12;
constexpr uint32_t kFlagsBlankSecondRow = 0x14;
constexpr int32_t kGroupColumn = 39;
constexpr int32_t kGroupFirstRow = 11;
constexpr int32_t kGroupLastRow = 18;
constexpr const char* kGroupBlankLine = "                                         ";  // 41

bool HasBoth(uint32_t bits) {
    return (SystemFlags & bits) == bits;
}

int32_t GroupRow = kGroupFirstRow;

}  // namespace

void ResetGroupDisplay() {
    GroupRow = kGroupFirstRow;
}

int32_t ShowGroupOnConsole(DumpBytes dump, int32_t group) {
    if (HasBoth(kFlagsBlankFirstRow)) ConsWrite(kGroupColumn - 1, GroupRow + 1, kGroupBlankLine);
    if (HasBoth(kFlagsBlankSecondRow)) ConsWrite(kGroupColumn - 1, GroupRow + 2, kGroupBlankLine);
    for (int32_t member = 0; member < kGroupMembers; ++member) {
        GetGroupMember(dump, group, member, &CurrValue, &CurrStatus);
    }
    GroupRow += HasBoth(kFlagsBlankSecondRow) ? 2 : 1;
    if (GroupRow > kGroupLastRow) GroupRow = kGroupFirstRow;
    return 0;
}

}  // namespace tavrin
