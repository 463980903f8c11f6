/*
 * Reads rows of integers from whitespace-separated text lines into caller spans and writes such
 * rows back, returns one chosen line of a text file, draws random values shaped by a
 * piecewise-linear profile, and summarises a histogram. ReadDataFile opens the file and hands it
 * to ReadRows, which splits each line with SplitTokens into the shared DataWordTable and stores
 * the words end to end in each row. MakeRandomData reads its profile table through ReadDataFile,
 * then seeds the engine's random source and draws with RandomAverage. Problems are reported on
 * standard output through the kTexts messages.
 */
#include "engine/util/test_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/util/random.h"
#include "platform/files/regular_file.h"

namespace tavrin {

namespace {

// The tools' messages, as printed.
struct TestDataTextsRec {
    const char* OpenDataFile;
    const char* EndOfInput;
    const char* OpenLineFile;
    const char* StepsTooLarge;
    const char* PmaxTooLarge;
    const char* SumOverflow;
    const char* NoAverage;
};
// The open messages take a path and the size messages a number; the others are printed as they
// stand through the one-argument Print.
constexpr TestDataTextsRec kTexts = {
    "\nOpen file (%s) ERROR !!!",
    "\n End-of-input data file !!!",
    "\n Open file (%s) ERROR !!!",
    "\n Err: Summ of STEPs=%d is too large !",
    "\n Warn: P_max=%d too large [temp of random]=1/P_max !",
    "\n Err: SUMM_buff overflow: SM_B=0x7FF0 ",
    "\n Err: AVERAGE_buff can't be calculated: SM_B<=0 ",
};

// A word is any run of other bytes, so signs and letters stay inside it.
constexpr char kSeparators[] = " \n\t\r\f";

// ReadDataFile's own word table: 32 words of at most 15 characters.
constexpr int kDataWords = 32;
constexpr int kDataWordBytes = 16;
// Rewritten for each line ReadRows splits, so its words hold only until the next line is read.
char DataWordTable[kDataWords][kDataWordBytes];

// The longest data line read at once, and the longest line ReadFileLine reads.
constexpr int kDataLineBytes = 500;
// fgets with this buffer takes at most 79 characters, so a longer line comes in parts, each
// counted as one line; the 81-byte output always has room for a part and its terminator.
constexpr int kTextLineBytes = 80;

// The profile table: all records up to the chosen one; points must start by 1000.
constexpr int kProfileInts = 1050;
// Only a warning threshold: a record whose points start beyond it is still used.
constexpr int64_t kProfilePointsStartMax = 1000;
// Upper bound of the bins a profile may span (two tables of this many words).
constexpr int64_t kMaxProfileBins = 1 << 20;

int32_t Saturate32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Cut toward zero to an integer, saturating; NaN gives 0.
int32_t Saturate32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= INT32_MIN) return INT32_MIN;
    return v >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// A word's leading decimal number (0 without digits), saturated to 64 bits.
int64_t DecimalValue(const char* word) {
    // strtoll skips leading white space and stops at the first non-digit, so "12ab" gives 12 and
    // "ab" gives 0.
    return std::strtoll(word, nullptr, 10);
}

// Strips one trailing line feed, then a carriage return before it.
void StripLineEnd(char* text) {
    size_t len = std::strlen(text);
    // The line feed goes first, so both "\r\n" and "\n" endings are removed, and so is a lone
    // trailing "\r".
    if (len > 0 && text[len - 1] == '\n') text[--len] = '\0';
    if (len > 0 && text[len - 1] == '\r') text[--len] = '\0';
}

// fputs rather than printf, so a '%' in the text is printed as it is; the flush puts the message
// out before any later output.
void Print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

template <typename... Args>
void Print(const char* format, Args... args) {
    std::printf(format, args...);
    std::fflush(stdout);
}

// Reads the data lines into the rows; the file is open, closed by the caller.
int ReadRows(std::FILE* file, std::span<const std::span<int32_t>> rows, int32_t lines, int32_t col,
             int32_t pct) {
    char line[kDataLineBytes];
    char scratch[kDataLineBytes];
    for (const std::span<int32_t>& row : rows) {
        const int at = std::fgetc(file);
        if (at == EOF) return 0;
        std::ungetc(at, file);
        int64_t cursor = col;
        for (int32_t l = 0; l < lines; ++l) {
            std::memset(line, 0, sizeof line);
            // A missing line ends the data just as END does, even in the middle of a row; values
            // already stored are kept.
            if (std::fgets(line, sizeof line, file) == nullptr) return 0;
            const int words = SplitTokens(line, &DataWordTable[0][0], kDataWords, kDataWordBytes,
                                          scratch, sizeof scratch);
            // SplitTokens empties the table first, so an empty line cannot match a previous END;
            // no word of the END line is stored.
            if (std::strcmp(DataWordTable[0], "END") == 0) return 0;
            for (int t = 0; t < words; ++t) {
                // Checked for each word, so the row counts as full only when a word has no place
                // left; earlier words of that line are kept.
                if (cursor < 0 || cursor >= static_cast<int64_t>(row.size())) return 0;
                int64_t v = DecimalValue(DataWordTable[t]);
                // With pct 150, word "7" gives 7 × 150 / 100 = 10; the division cuts toward zero,
                // so word 5 of "1" with pct 50 gives 0 and then 1.
                if (t == 5 || t == 7 || t == 8) {
                    // A product beyond 64 bits lies far outside the int range anyway.
                    int64_t product = 0;
                    if (__builtin_mul_overflow(v, int64_t{pct}, &product)) {
                        v = (v < 0) != (pct < 0) ? INT32_MIN : INT32_MAX;
                    } else {
                        v = product / 100;
                    }
                    if (t == 5 && v == 0) v = 1;
                }
                row[cursor++] = Saturate32(v);
            }
        }
    }
    return 1;
}

}  // namespace

int SplitTokens(const char* line, char* words, int count, int width, char* scratch,
                size_t scratchBytes) {
    // Emptied even when the line turns out to hold nothing, so a caller always finds empty words
    // past the count returned.
    if (words != nullptr && width > 0) {
        for (int i = 0; i < count; ++i) words[static_cast<size_t>(i) * width] = '\0';
    }
    if (line == nullptr || line[0] == '\0' || line[0] == '\n') return 0;
    if (scratch == nullptr || scratchBytes == 0 || words == nullptr || width <= 0) return 0;
    // A line longer than scratchBytes - 1 loses its tail, and its last word may be cut there.
    std::strncpy(scratch, line, scratchBytes - 1);
    scratch[scratchBytes - 1] = '\0';

    int found = 0;
    char* p = scratch;
    while (found < count) {
        p += std::strspn(p, kSeparators);
        if (*p == '\0') break;
        const size_t len = std::strcspn(p, kSeparators);
        // With width 16, a 20-character word keeps 15 characters; p still moves past all 20, so
        // the other 5 never become a word of their own.
        const size_t kept = len < static_cast<size_t>(width - 1) ? len : width - 1;
        char* word = words + static_cast<size_t>(found) * width;
        std::memcpy(word, p, kept);
        word[kept] = '\0';
        ++found;
        p += len;
    }
    return found;
}

int ReadDataFile(std::span<const std::span<int32_t>> rows, int32_t lines, int32_t col, int32_t pct,
                 const char* path) {
    // A null path is reported as an open failure with an empty name.
    std::FILE* file = path != nullptr ? OpenRegularFile(path, "r") : nullptr;
    if (file == nullptr) {
        Print(kTexts.OpenDataFile, path != nullptr ? path : "");
        return -1;
    }
    // Also 1 when rows is empty, because ReadRows then reads nothing.
    const int result = ReadRows(file, rows, lines, col, pct);
    std::fclose(file);
    // A full row prints this message too.
    if (result == 0) Print(kTexts.EndOfInput);
    return result;
}

int WriteDataFile(std::span<const std::span<const int32_t>> rows, int32_t lines, int32_t col,
                  int32_t per, const char* path) {
    // Everything is checked before any open, so a refused call writes nothing.
    if (lines < 0 || col < 0 || per < 0) return -1;
    const int64_t needed = col + static_cast<int64_t>(lines) * per;
    for (const std::span<const int32_t>& row : rows) {
        if (needed > static_cast<int64_t>(row.size())) return -1;
    }
    std::FILE* file = path != nullptr ? OpenRegularFile(path, "w") : nullptr;
    if (file == nullptr) {
        Print(kTexts.OpenDataFile, path != nullptr ? path : "");
        return -1;
    }
    for (const std::span<const int32_t>& row : rows) {
        size_t cursor = static_cast<size_t>(col);
        for (int32_t l = 0; l < lines; ++l) {
            for (int32_t v = 0; v < per; ++v) std::fprintf(file, "%d ", row[cursor++]);
            std::fputc('\n', file);
            // Each line is flushed, so a reader sees whole lines while writing goes on.
            std::fflush(file);
        }
    }
    std::fclose(file);
    return 0;
}

char* ReadFileLine(char (&out)[kFileLineBytes], int32_t n, const char* path) {
    // Zero-filled first, so a failed open returns an empty string.
    std::memset(out, 0, sizeof out);
    std::FILE* file = path != nullptr ? OpenRegularFile(path, "r") : nullptr;
    if (file == nullptr) {
        Print(kTexts.OpenLineFile, path != nullptr ? path : "");
        return out;
    }
    char line[kTextLineBytes];
    // Each line read replaces the one before: n = 2 stops after the third line, a two-line file
    // leaves the second, and n below 0 reads nothing.
    for (int32_t i = 0; i <= n && std::fgets(line, sizeof line, file) != nullptr; ++i) {
        // Cleared each time, so a shorter line keeps no tail of a longer one.
        std::memset(out, 0, sizeof out);
        std::memcpy(out, line, std::strlen(line));
    }
    std::fclose(file);
    StripLineEnd(out);
    return out;
}

void MakeRandomData(std::span<int32_t> out, int32_t seed, int32_t k, const char* path) {
    // Zero-initialised: a failed read leaves low and high at 0, and out is then filled with 0.
    int32_t table[kProfileInts] = {};
    const std::span<int32_t> row(table);
    // Enough lines for records 0 to k when each record takes one line; saturated so that k =
    // INT32_MAX cannot overflow.
    const int32_t lines = k < INT32_MAX ? k + 1 : INT32_MAX;
    // pct 100 leaves values as read, except that a 0 in word 5 of a line reads as 1; the result is
    // not checked.
    ReadDataFile(std::span<const std::span<int32_t>>(&row, 1), lines, 0, 100, path);

    // Integers outside the table read as 0.
    auto at = [&table](int64_t i) { return i >= 0 && i < kProfileInts ? table[i] : 0; };

    int64_t start = 0;  // the chosen record
    // Each record is low, high, n and n points, so the next one starts 3 + n further on: after "10
    // 20 3 1 5 9", record 1 starts at 6.
    for (int32_t skipped = 0; skipped < k && start >= 0 && start < kProfileInts; ++skipped) {
        start += 3 + static_cast<int64_t>(at(start + 2));
    }
    const int64_t low = at(start);
    const int64_t high = at(start + 1);
    // n - 1 pieces, at least 1, so an n of 0 or 1 still gives one piece.
    const int64_t pieces = std::max<int64_t>(int64_t{at(start + 2)} - 1, 1);
    const int64_t points = start + 3;
    if (points > kProfilePointsStartMax || points < 0)
        Print(kTexts.StepsTooLarge, Saturate32(points));

    const int64_t bins = high - low;
    std::vector<int64_t> weight;
    int64_t pmax = 0;
    // No weights are built then, pmax stays 0, and out is filled with low.
    if (bins > kMaxProfileBins) {
        // Too many bins to hold: refused with the message for an oversized profile.
        Print(kTexts.StepsTooLarge, Saturate32(bins));
    } else if (bins > 0) {
        weight.assign(static_cast<size_t>(bins), 0);
        // Bins beyond pieces × width keep weight 0, and a width of 0 (fewer bins than pieces)
        // leaves every weight at 0.
        const int64_t width = bins / pieces;
        for (int64_t i = 0; width > 0 && i < pieces; ++i) {
            const int64_t a = at(points + i);
            const int64_t b = at(points + i + 1);
            // low 0, high 10 and points 0 10 20 give two pieces of width 5, with weights 0 2 4 6 8
            // and 10 12 14 16 18.
            for (int64_t j = 0; j < width; ++j) weight[i * width + j] = a + j * (b - a) / width;
        }
        // With pmax 18, the rule below gives a weight of 18 a need of 18 hits and a weight of 2 a
        // need of 162, so bins are taken in proportion to their weight.
        for (int64_t w : weight) pmax = w > pmax ? w : pmax;
        if (pmax > 100) Print(kTexts.PmaxTooLarge, Saturate32(pmax));
        // A bin is taken on every (pmax squared / weight)-th hit.
        for (int64_t& w : weight) w = w >= 1 ? pmax * pmax / w : 2147483647;
    }

    // Reseeded even when nothing is drawn; a negative seed wraps to a large unsigned value.
    SeedRandom(static_cast<uint32_t>(seed));

    if (pmax < 1) {  // no range, or no bin with a positive weight
        for (int32_t& v : out) v = static_cast<int32_t>(low);
        return;
    }
    std::vector<int64_t> hits(weight.size(), 0);
    for (int32_t& v : out) {
        for (;;) {
            int32_t r;
            do {
                // A single draw: a bin from 0 to bins - 1, or -1 when it reaches bins, which is
                // drawn again.
                r = RandomAverage(static_cast<int32_t>(bins), 1, 0);
            } while (r < 0);
            // Hits count per bin across all outputs, so progress toward a rare bin carries over
            // from one value to the next.
            if (++hits[r] >= weight[r]) {
                hits[r] = 0;
                v = static_cast<int32_t>(low + r);
                break;
            }
        }
    }
}

int32_t HistMeanMax(std::span<const int32_t> hist, int32_t* sum, int32_t* mean) {
    // Summed unsigned; once the total reads negative as int32, the message is printed, the total
    // restarts from 7FF0h and summing goes on.
    uint32_t total = 0;
    for (int32_t h : hist) {
        total += static_cast<uint32_t>(h);
        if (static_cast<int32_t>(total) < 0) {
            Print(kTexts.SumOverflow);
            total = 0x7FF0;
        }
    }
    const int32_t s = static_cast<int32_t>(total);
    float average = 0.0f;
    // Starts at 0, so counts that are all at or below 0 return 0.
    int32_t largest = 0;
    for (size_t i = 0; i < hist.size(); ++i) {
        if (s >= 1) {
            // Each bin adds i × count / sum in float: hist {1, 0, 3} gives a sum of 4, a mean of 6
            // / 4 = 1.5 cut to 1, and a largest count of 3.
            average +=
                static_cast<float>(static_cast<double>(static_cast<int64_t>(i) * hist[i]) / s);
        } else {
            // With a sum below 1 this comes once for each bin and mean stays 0; an empty histogram
            // prints nothing.
            Print(kTexts.NoAverage);
        }
        if (hist[i] > largest) largest = hist[i];
    }
    if (sum != nullptr) *sum = s;
    if (mean != nullptr) *mean = Saturate32(static_cast<double>(average));
    return largest;
}

}  // namespace tavrin
