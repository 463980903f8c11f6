#include "drivers/nican/dac_file.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "engine/model/address.h"
#include "engine/model/config_files.h"
#include "engine/model/config_reader.h"
#include "engine/model/tables.h"
#include "platform/files/regular_file.h"

namespace tavrin {

namespace {

constexpr int kDacValues = 8;

// Reads the values of a line as "%d %d ..." would: each after optional blanks,
// an optional sign and digits; the first place that holds no number ends the
// line. Only the low 8 bits of a value are kept, so they are kept exactly even
// for numbers past the range of an int.
int ScanLowBytes(const char* line, size_t length, uint8_t out[kDacValues]) {
    size_t at = 0;
    int count = 0;
    while (count < kDacValues) {
        while (at < length && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        bool negative = false;
        if (at < length && (line[at] == '-' || line[at] == '+')) negative = line[at++] == '-';
        if (at >= length || !std::isdigit(static_cast<unsigned char>(line[at]))) {
            break;
        }
        uint32_t value = 0;  // wraps: only the low 8 bits matter
        while (at < length && std::isdigit(static_cast<unsigned char>(line[at]))) {
            value = value * 10 + static_cast<uint32_t>(line[at++] - '0');
        }
        out[count++] = static_cast<uint8_t>(negative ? 0u - value : value);
    }
    return count;
}

}  // namespace

ErrorCode ConfDacRead(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    int32_t node = 0, unit = 0;
    if (GetUnitIndex(hs, nd, pr, un, &node, &unit) != 0) return kDacBadAddress;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFile(CnfFileNames.Dac, "r"),
                                                         &std::fclose);
    if (!file) return kDacCantOpen;
    char line[kLineChars + 1];
    size_t length = 0;
    for (int i = 0; i < kDacHeaderLines; ++i) {
        if (!ReadLine(file.get(), line, &length)) return 0;
    }
    for (int n = 0; n < kDacMaxLines && unit < kUnitCount; ++n, ++unit) {
        if (!ReadLine(file.get(), line, &length)) break;
        uint8_t values[kDacValues];
        int count = ScanLowBytes(line, length, values);
        UnitRec& rec = UnitTab[unit];
        for (int v = 0; v < count; ++v) rec.Fragm[2 + v / 4][v % 4] = values[v];
    }
    return 0;
}

}  // namespace tavrin
