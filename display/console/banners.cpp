// The console logos. Their drawings are free; their sizes and places are not:
// callers lay out the screens around them.
#include <cstdint>
#include <string_view>

#include "display/console/console.h"
#include "engine/model/tables.h"

namespace tavrin {
namespace {

// Width of every ConsBanner line, checked below when compiling; callers place their screens around
// these 35 columns.
constexpr int kConsBannerWidth = 35;
constexpr const char* kConsBanner[4] = {
    "#####  ###  #   # ####  ##### #   #",
    "  #   #   # #   # #   #   #   ##  #",
    "  #   #####  # #  ####    #   # # #",
    "  #   #   #   #   #   # ##### #  ##",
};

// With the naming tree in use: five lines of 73 characters at column 3.
constexpr const char* kBannerNaming[5] = {
    "+-----------------------------------------------------------------------+",
    "|                            T  A  V  R  I  N                           |",
    "|        slow-control engine for CAN-bus and serial-port hardware       |",
    "|                 nodes  -  ports  -  units  -  channels                |",
    "+-----------------------------------------------------------------------+",
};
// Otherwise: five lines of 73 or 74 characters at column 2.
constexpr const char* kBannerPlain[5] = {
    "==========================================================================",
    "                               T A V R I N                               ",
    "         slow-control engine  *  CAN-bus and serial-port hardware        ",
    "                   host / node / port / unit / channel                   ",
    "==========================================================================",
};

// Checks every line's length when compiling, so an edit that changes a width stops the build
// instead of shifting the screens laid out around it.
constexpr bool AllOfLength(const char* const* lines, int count, size_t min, size_t max) {
    for (int i = 0; i < count; ++i) {
        size_t n = std::string_view(lines[i]).size();
        if (n < min || n > max) return false;
    }
    return true;
}
static_assert(AllOfLength(kConsBanner, 4, kConsBannerWidth, kConsBannerWidth));
static_assert(AllOfLength(kBannerNaming, 5, 73, 73));
static_assert(AllOfLength(kBannerPlain, 5, 73, 74));

}  // namespace

// Writes the four lines one row apart, all starting at column x; the cursor ends just after the
// last line.
void ConsBanner(int32_t x, int32_t y) {
    for (int i = 0; i < 4; ++i) ConsWrite(x, y + i, kConsBanner[i]);
}

int32_t ShowBanner(int32_t y) {
    // SystemFlags is read on each call, so a change to the flag shows the other logo on the next
    // call.
    const bool naming = (SystemFlags & FlagNamingTree) != 0;
    const char* const* lines = naming ? kBannerNaming : kBannerPlain;
    // The naming lines are one character narrower, so they start one column further right.
    const int32_t column = naming ? 3 : 2;
    int32_t result = 0;
    // Rows y - 4 to y: with y 6 the logo covers rows 2 to 6. Only the last write's result is
    // returned, so an earlier failure does not show.
    for (int i = 0; i < 5; ++i) result = ConsWrite(column, y - 4 + i, lines[i]);
    return result;
}

}  // namespace tavrin
