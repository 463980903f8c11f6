// Channel names over the channel file "Cnf_Chan.txt": name to address, address
// to name, and the address list of a broad name with its wildcards. Every
// lookup reads the file anew and closes it before it returns; none touches the
// system tables, so they work whether or not the host has been initialised.
// Codes are returned, never recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/errors/error_code.h"
#include "engine/errors/error_record.h"
#include "engine/model/tables.h"

namespace tavrin {

// A caller's argument that cannot be used (a missing text or output).
inline constexpr ErrorCode ErrNamingArgument = EngineError(ProcSetGetByName, ActNone);  // 0xac001

inline constexpr int kNameWordChars = 59;  // characters kept of a name word
inline constexpr int kChanNameChars = 59;  // characters a caller's name buffer receives
inline constexpr size_t kPatternMaxChars = 380;
inline constexpr int kNameWalkLines = 2640;  // lines examined after the header
inline constexpr int32_t kAnyNumber = 100;   // a pattern number that matches any number

// The address of the first channel line whose name is `name` (the whole name,
// case counts), or 0, 0, 0, 99, 99 when no channel line carries the name
// (result 0). On failure the result is the code and *at holds 99 in every
// level.
int32_t GetAddressByName(std::string_view name, AddrWords* at);

// The name of the first channel line with address `at`; *found false (and
// *name untouched) when no line carries it.
int32_t GetNameByAddress(const AddrWords& at, std::string* name, bool* found);

// Makes the address list of every channel line whose five name words match
// `pattern` (five dot-separated parts; "All5" ... "All1" match any word at
// parts 1 ... 5, a number 100 any number behind equal letters), in file
// order, at most 2112 entries. *count gets the number listed (0 on failure).
// 1 for a pattern longer than 380 characters.
int32_t ListAddressesByBroadName(std::string_view pattern, int32_t* count);

// Entry `index` of the last list; 1 (and *at untouched) outside the list.
int32_t GetAddressFromList(int32_t index, AddrWords* at);

// A name word or pattern part as its letters (every character that is not a
// digit, in order) and its number (its digits read as one decimal number,
// saturating; 0 without digits).
struct NamePart {
    std::string Letters;
    int64_t Number = 0;
};
NamePart SplitNamePart(std::string_view text);

// The address list back to its state at load: empty, every entry 0.
void ResetChanNames();

}  // namespace tavrin
