// Tools for producing and reading test data: rows of integers in plain text
// files, random values that follow a piecewise-linear profile, and a histogram
// summary. Their messages go to the standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrin {

// Splits `line` at blanks, line feeds, tabs, carriage returns and form feeds
// into a table of `count` words of `width` bytes each (every word is emptied
// first), working on a copy in `scratch`. Words beyond the table are dropped and
// a word longer than width - 1 characters is cut. Returns the number of words
// stored: 0 for an empty line, a line starting with a line feed, a line of
// separators only, or a missing scratch buffer.
int SplitTokens(const char* line, char* words, int count, int width, char* scratch,
                size_t scratchBytes);

// Reads `lines` text lines per row into each row from its index `col` on. Words
// 5, 7 and 8 of a line are scaled by pct / 100 (word 5 never below 1 that way),
// all others stored as read. 1 all rows read; 0 end of data (a line starting
// with "END", a missing line, or a row full); -1 the file could not be opened.
int ReadDataFile(std::span<const std::span<int32_t>> rows, int32_t lines, int32_t col, int32_t pct,
                 const char* path);

// Writes `lines` lines of `per` values per row, from index `col` of each row,
// each value as "%d ". 0; -1 when the file cannot be opened or a row is
// shorter than col + lines x per (nothing is written then).
int WriteDataFile(std::span<const std::span<const int32_t>> rows, int32_t lines, int32_t col,
                  int32_t per, const char* path);

// Line n (0 first) of a text file without its line ending, zero-filled behind;
// the last line when the file is shorter, empty when it is empty or missing.
inline constexpr int kFileLineBytes = 81;
char* ReadFileLine(char (&out)[kFileLineBytes], int32_t n, const char* path);

// Fills `out` with random values distributed as profile k of the profile file:
// records of low, high, point count n, then n points, whose n - 1 linear pieces
// share the bins low to high - 1. `seed` reseeds the engine's random source.
void MakeRandomData(std::span<int32_t> out, int32_t seed, int32_t k, const char* path);

// Sum of the counts (sum), the count-weighted mean bin (mean, cut to an
// integer); returns the largest count.
int32_t HistMeanMax(std::span<const int32_t> hist, int32_t* sum, int32_t* mean);

}  // namespace tavrin
