/*
 * Splits configuration lines into blank-separated words and turns words into numbers and text.
 * ReadLine reads one line cut to kLineChars, and SplitWords cuts it into at most kMaxWords words
 * of at most kWordChars characters. The ConfigWords accessors then parse a word, the unquoted ones
 * after stripping every double quote.
 */
#include "engine/model/config_reader.h"

#include <cstdlib>
#include <cstring>

namespace tavrin {

namespace {

// The NUL character counts as blank, so a NUL inside a line separates words.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0';
}

int32_t ToInt32(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// As "%x": an optional sign and "0x", hex digits; a negative value wraps to 32 bits.
uint32_t ParseHex(const char* word) {
    bool negative = *word == '-';
    if (*word == '-' || *word == '+') ++word;
    // With a second sign the word reads as 0; a word without hex digits also gives 0.
    if (*word == '-' || *word == '+') return 0;  // a second sign: no number
    unsigned long long magnitude = std::strtoull(word, nullptr, 16);
    // The value is clamped before it is negated: "-1" gives 0xffffffff, while "-1ffffffff" clamps
    // to 0xffffffff and negates to 1.
    uint32_t v = magnitude > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(magnitude);
    return negative ? 0u - v : v;
}

// A per-call copy of one word with its quotes removed.
struct Unquoted {
    explicit Unquoted(const char* word) { StripQuotes(Text, word); }
    char Text[kWordChars + 1];
};

}  // namespace

// Reads the leading digits, so "12abc" gives 12 and a word without digits gives 0; values past the
// int32 range are clamped.
int32_t DecimalOf(const char* word) {
    return ToInt32(std::strtoll(word, nullptr, 10));
}

// At most kWordChars characters of src are read, so dst needs kWordChars+1 bytes. Quotes are
// dropped anywhere in the word, so "A"B becomes AB.
void StripQuotes(char* dst, const char* src) {
    int n = 0;
    for (int i = 0; i < kWordChars && src[i] != '\0'; ++i) {
        if (src[i] != '"') dst[n++] = src[i];
    }
    dst[n] = '\0';
}

void CopyText(char* dst, size_t size, const char* src) {
    if (size == 0) return;
    size_t n = std::strlen(src);
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int32_t ConfigWords::Decimal(int i) const {
    return DecimalOf(Word(i));
}
int32_t ConfigWords::DecimalUnquoted(int i) const {
    return DecimalOf(Unquoted(Word(i)).Text);
}
uint32_t ConfigWords::HexUnquoted(int i) const {
    return ParseHex(Unquoted(Word(i)).Text);
}
double ConfigWords::Float(int i) const {
    return std::strtod(Word(i), nullptr);
}
double ConfigWords::FloatUnquoted(int i) const {
    return std::strtod(Unquoted(Word(i)).Text, nullptr);
}
void ConfigWords::TextUnquoted(int i, char* dst, size_t size) const {
    CopyText(dst, size, Unquoted(Word(i)).Text);
}
bool ConfigWords::Is(int i, const char* text) const {
    return std::strcmp(Unquoted(Word(i)).Text, text) == 0;
}

// Words past maxWords are dropped. Characters past maxChars are dropped, but the scan still runs
// to the end of the word, so the next word starts in the right place.
void SplitWords(const char* line, size_t length, ConfigWords* words, int maxWords, int maxChars) {
    if (maxWords > kMaxWords) maxWords = kMaxWords;
    if (maxChars > kWordChars) maxChars = kWordChars;
    words->Count = 0;
    size_t i = 0;
    while (words->Count < maxWords) {
        while (i < length && IsBlank(line[i])) ++i;
        if (i >= length) break;
        char* out = words->Text[words->Count++];
        int n = 0;
        for (; i < length && !IsBlank(line[i]); ++i) {
            if (n < maxChars) out[n++] = line[i];
        }
        out[n] = '\0';
    }
}

// Returns false only at end of file before any character, so a last line without a newline is
// still read. Characters past kLineChars are consumed and dropped, and a '\r' is kept, to be
// treated as blank by SplitWords.
bool ReadLine(std::FILE* file, char (&line)[kLineChars + 1], size_t* length) {
    size_t n = 0;
    int c = std::getc(file);
    if (c == EOF) {
        line[0] = '\0';
        *length = 0;
        return false;
    }
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (n < kLineChars) line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    *length = n;
    return true;
}

bool ReadWords(std::FILE* file, ConfigWords* words, int maxWords, int maxChars) {
    char line[kLineChars + 1];
    size_t length = 0;
    if (!ReadLine(file, line, &length)) {
        words->Count = 0;
        return false;
    }
    SplitWords(line, length, words, maxWords, maxChars);
    return true;
}

// Returns false when the file is not open or no line is left.
bool ConfigFile::SkipLine() {
    if (file_ == nullptr) return false;
    char line[kLineChars + 1];
    size_t length = 0;
    return ReadLine(file_, line, &length);
}

}  // namespace tavrin
