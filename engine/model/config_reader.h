// Reading the engine's text files (configuration, group, script and naming
// files): a header line, then lines of up to 379 characters split at blanks
// into words of up to 60 characters. CR and LF count as blanks, so files
// written with CR LF line ends read the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/files/regular_file.h"

namespace tavrin {

inline constexpr int kLineChars = 379;  // characters kept of a line; the rest is dropped
inline constexpr int kWordChars = 60;   // characters kept of a word; the rest is dropped
inline constexpr int kMaxWords = 24;    // words kept of a line

// Copies the first 60 characters of `src` (fewer if it is shorter) into `dst`
// without their double quotes and ends it with a zero. `dst` needs 61 bytes.
void StripQuotes(char* dst, const char* src);

// A word read as atoi reads it (leading blanks, a sign, digits; 0 for a
// non-number), saturating at the int32 bounds.
int32_t DecimalOf(const char* word);

// Copies `src` into `dst` of `size` bytes, cut to size - 1 characters.
void CopyText(char* dst, size_t size, const char* src);

// The words of one line. A word past the last one reads as "" (a number 0).
struct ConfigWords {
    int Count = 0;
    char Text[kMaxWords][kWordChars + 1];

    const char* Word(int i) const { return i >= 0 && i < Count ? Text[i] : ""; }

    // Conversions of word i. "Unquoted" ones drop the double quotes first; the
    // others take the word as it stands, so a quoted number reads 0 there.
    int32_t Decimal(int i) const;  // as atoi: leading digits, 0 for a non-number
    int32_t DecimalUnquoted(int i) const;
    uint32_t HexUnquoted(int i) const;  // as "%x"
    double Float(int i) const;          // as atof
    double FloatUnquoted(int i) const;
    // Word i without quotes into `dst` of `size` bytes, cut to fit.
    void TextUnquoted(int i, char* dst, size_t size) const;
    // Whether word i reads `text` once its quotes are removed.
    bool Is(int i, const char* text) const;
};

// Splits `length` characters of `line` at blanks, tabs, CR, LF and zero bytes
// into at most `maxWords` words; a word longer than `maxChars` is cut (never
// split in two).
void SplitWords(const char* line, size_t length, ConfigWords* words, int maxWords = kMaxWords,
                int maxChars = kWordChars);

// Reads the next line of `file` into `line`: at most 379 characters, without
// its line end; the rest of a longer line is read and dropped. Sets *length.
// False at the end of the file (when no character was left to read).
bool ReadLine(std::FILE* file, char (&line)[kLineChars + 1], size_t* length);

// Reads and splits the next line. False at the end of the file.
bool ReadWords(std::FILE* file, ConfigWords* words, int maxWords = kMaxWords,
               int maxChars = kWordChars);

// A text file open for reading, closed when the object goes out of scope.
class ConfigFile {
  public:
    explicit ConfigFile(const char* name) : file_(OpenRegularFile(name, "r")) {}
    ~ConfigFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Skips one line (the header). False at the end of the file.
    bool SkipLine();
    bool Next(ConfigWords* words, int maxWords = kMaxWords, int maxChars = kWordChars) {
        if (file_ == nullptr) return false;
        return ReadWords(file_, words, maxWords, maxChars);
    }

  private:
    std::FILE* file_;
};

}  // namespace tavrin
