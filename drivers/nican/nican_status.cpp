/*
 * Reduces a driver status word to its status index: NIcanStatusCheck splits the word into code,
 * qualifier and error bit, ErrorIndexOf maps code and qualifier to a class's error index, and a
 * warning takes the next index.
 */
#include "drivers/nican/nican_status.h"

namespace tavrin {

namespace {

constexpr uint32_t kStatusCodeOld = 9;  // "data just read were old"
constexpr uint32_t kStatusCodeBus = 0x101;

// The error index of a non-zero status code and qualifier; 0 for success.
int ErrorIndexOf(uint32_t code, uint32_t qualifier) {
    switch (code) {
        case 1:
            return qualifier == 0 ? 5 : qualifier == 1 ? 9 : 13;
        case 2:
            return 17;
        case 3:
            return qualifier <= 2 ? 21 + 4 * static_cast<int>(qualifier) : 33;
        case 4:
            return 37;
        case 5:
            return qualifier == 0 ? 0 : 41;
        case 6:
            return 45;
        case 7:
            return 49;
        case 8:
            return qualifier <= 2 ? 53 + 4 * static_cast<int>(qualifier) : 65;
        case kStatusCodeOld:
            return 69;
        case 10:
            return 73;
        case kStatusCodeBus:
            return qualifier >= 1 && qualifier <= 6 ? 77 + 4 * static_cast<int>(qualifier - 1)
                                                    : 101;
        case 0xFFFF:
            return 105;
        default:
            return 109;
    }
}

}  // namespace

int NIcanStatusCheck(uint32_t status, const char* /*label*/) {
    if (status == 0) return 0;
    uint32_t code = status & 0xFFFF;
    // Bits 16-29; the mask drops bit 30 and the error bit 31.
    uint32_t qualifier = (status >> 16) & 0x3FFF;
    bool error = (status & 0x80000000u) != 0;
    int index = ErrorIndexOf(code, qualifier);
    // Code 9 gives 69 whether bit 31 is set or not.
    if (index == 0 || code == kStatusCodeOld) return index;
    // For example, 0x80020003 (code 3, qualifier 2, error) gives 21 + 8 = 29; without bit 31 it
    // gives 30.
    return error ? index : index + 1;
}

}  // namespace tavrin
