#include "engine/naming/chan_names.h"

#include <array>

#include "engine/errors/error_record.h"
#include "engine/model/config_files.h"
#include "engine/model/config_reader.h"

namespace tavrin {

namespace {

constexpr int kAddrListMax = 2112;
constexpr int kWalkWords = 21;
constexpr int kMarkWords = 7;  // the "!" word is one of the first seven
constexpr int kNameWords = 5;  // words 1-5 of a line, whatever the "!" word's place

struct AddrListEntry {
    int8_t Hs, Nd, Pr, Un, Ch;
};

// Written only by ListAddressesByBroadName, read only by GetAddressFromList.
AddrListEntry AddrList[kAddrListMax];
int32_t AddrListCount;

constexpr AddrWords kNoAddress{kListEnd, kListEnd, kListEnd, kListEnd, kListEnd};

// The bounds of the walk: the name and address lookups allow ports 0-3 and
// units 0-15; the list allows ports 0-1 and units 0-15 on node 0, 0-3 elsewhere.
enum class Bounds { Lookup, List };

bool SkipsLine(const AddrWords& at) {
    return at.Nd == kListEnd || at.Pr == kListEnd || at.Un == kListEnd || at.Ch == kListEnd;
}

// Walks the channel lines of the channel file and hands each to `test`, which
// returns true to end the walk. The walk also ends at the 99 line, at the end
// of the file or after 2640 lines. 0, or the code of the line that ends it.
template <typename Test>
int32_t WalkChanFile(Bounds bounds, Test test) {
    ConfigFile file(CnfFileNames.Chan);
    if (!file.IsOpen()) return static_cast<int32_t>(ErrChanFileOpen);
    file.SkipLine();
    ConfigWords w;
    for (int lines = 0; lines < kNameWalkLines && file.Next(&w, kWalkWords, kNameWordChars);
         ++lines) {
        int k = 0;
        while (k < kMarkWords && !w.Is(k, "!")) ++k;
        if (k == kMarkWords) return static_cast<int32_t>(ErrNoChanMark);
        const AddrWords at{w.DecimalUnquoted(k + 1), w.Decimal(k + 2), w.Decimal(k + 3),
                           w.Decimal(k + 4), w.Decimal(k + 5)};
        if (at.Hs == kListEnd) return 0;
        const bool list = bounds == Bounds::List;
        const int32_t portLimit = list ? 2 : 4;
        const int32_t unitLimit = list && at.Nd >= 1 ? 4 : 16;
        if (ErrorCode code = FirstBadLevel({{at.Hs, 1, ErrHostMax},
                                            {at.Nd, 3, ErrNodeMax},
                                            {at.Pr, portLimit, ErrPortMax},
                                            {at.Un, unitLimit, ErrUnitMax},
                                            {at.Ch, kChanCount, ErrChanMax}})) {
            return static_cast<int32_t>(code);
        }
        if (SkipsLine(at)) continue;
        if (test(at, w)) return 0;
    }
    return 0;
}

std::string NameWordOf(const ConfigWords& w, int i) {
    char word[kWordChars + 1];
    w.TextUnquoted(i, word, sizeof word);
    return word;
}

// Words 1-5 without their quotes, joined by dots.
std::string ChanNameOf(const ConfigWords& w) {
    std::string name = NameWordOf(w, 1);
    for (int i = 2; i <= kNameWords; ++i) {
        name += '.';
        name += NameWordOf(w, i);
    }
    return name;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The five parts of a broad name. Parts 1-4 end at a dot, part 5 runs to the
// end of the text; a part the text does not reach keeps "ERROR" and 0.
using BroadName = std::array<NamePart, kNameWords>;

BroadName SplitBroadName(std::string_view pattern) {
    BroadName parts;
    for (NamePart& p : parts) p = NamePart{"ERROR", 0};
    size_t start = 0;
    for (int j = 0; j < kNameWords; ++j) {
        size_t end = j < kNameWords - 1 ? pattern.find('.', start) : std::string_view::npos;
        parts[j] = SplitNamePart(pattern.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// Part j (0-4) against a name word: equal letters and numbers, or any number
// for 100; or "All" with the number 5 - j, which matches any word there.
bool PartMatches(const NamePart& part, int j, const NamePart& word) {
    if (part.Letters == "All" && part.Number == kNameWords - j) return true;
    return part.Letters == word.Letters &&
           (part.Number == word.Number || part.Number == kAnyNumber);
}

bool BroadNameMatches(const BroadName& parts, const ConfigWords& w) {
    for (int j = 0; j < kNameWords; ++j) {
        if (!PartMatches(parts[j], j, SplitNamePart(NameWordOf(w, j + 1)))) return false;
    }
    return true;
}

AddrListEntry ListEntryOf(const AddrWords& at) {
    // The walk has bounded every level to 0-65.
    return AddrListEntry{static_cast<int8_t>(at.Hs), static_cast<int8_t>(at.Nd),
                         static_cast<int8_t>(at.Pr), static_cast<int8_t>(at.Un),
                         static_cast<int8_t>(at.Ch)};
}

}  // namespace

NamePart SplitNamePart(std::string_view text) {
    NamePart part;
    for (char c : text) {
        if (!IsDigit(c)) {
            part.Letters += c;
        } else if (part.Number > (INT64_MAX - 9) / 10) {
            part.Number = INT64_MAX;
        } else {
            part.Number = part.Number * 10 + (c - '0');
        }
    }
    return part;
}

int32_t GetAddressByName(std::string_view name, AddrWords* at) {
    *at = kNoAddress;
    bool found = false;
    int32_t r = WalkChanFile(Bounds::Lookup, [&](const AddrWords& line, const ConfigWords& w) {
        if (ChanNameOf(w) != name) return false;
        *at = line;
        found = true;
        return true;
    });
    if (r == 0 && !found) *at = AddrWords{0, 0, 0, kListEnd, kListEnd};
    return r;
}

int32_t GetNameByAddress(const AddrWords& at, std::string* name, bool* found) {
    *found = false;
    return WalkChanFile(Bounds::Lookup, [&](const AddrWords& line, const ConfigWords& w) {
        if (line.Hs != at.Hs || line.Nd != at.Nd || line.Pr != at.Pr || line.Un != at.Un ||
            line.Ch != at.Ch) {
            return false;
        }
        *name = ChanNameOf(w);
        *found = true;
        return true;
    });
}

int32_t ListAddressesByBroadName(std::string_view pattern, int32_t* count) {
    const AddrListEntry none = ListEntryOf(kNoAddress);
    for (AddrListEntry& e : AddrList) e = none;
    if (pattern.size() > kPatternMaxChars) {
        *count = AddrListCount = 0;
        return 1;
    }
    const BroadName parts = SplitBroadName(pattern);
    int32_t n = 0;
    // Matches past the list's end are not kept; the walk goes on, so a bad
    // line further down still fails the list.
    int32_t r = WalkChanFile(Bounds::List, [&](const AddrWords& line, const ConfigWords& w) {
        if (n < kAddrListMax && BroadNameMatches(parts, w)) AddrList[n++] = ListEntryOf(line);
        return false;
    });
    *count = AddrListCount = r == 0 ? n : 0;
    return r;
}

int32_t GetAddressFromList(int32_t index, AddrWords* at) {
    if (index < 0 || index >= AddrListCount) return 1;
    const AddrListEntry& e = AddrList[index];
    *at = AddrWords{e.Hs, e.Nd, e.Pr, e.Un, e.Ch};
    return 0;
}

void ResetChanNames() {
    for (AddrListEntry& e : AddrList) e = AddrListEntry{};
    AddrListCount = 0;
}

}  // namespace tavrin
