// The error history "Hst_Eror.dat": one record per header request, written at
// the current position of HistErrorFile. After HistErrorMax records the file
// is rewound (not truncated) and newer records overwrite the older ones.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/errors/error_code.h"

namespace tavrin {

// The open history file (or null) and the system file's record limit.
extern std::FILE* HistErrorFile;
extern int32_t HistErrorMax;
extern int32_t HistErrorLines;  // records since the last wrap; only ResetErrorHistory clears it

// Writes one record, time stamp and header line, then the procedure name and
// the message line, when the history is configured and its file is open.
void WriteErrorHistory(const char* header, const char* procName, const char* message);

// Both history files (this one and the scan history) are opened and closed
// alike. The open creates `name` anew ("w+", a regular file only, never through
// a link) when `wanted`, after closing the file an earlier initialisation left
// open; `openCode` when it cannot.
int OpenHistoryFile(std::FILE*& file, bool wanted, const char* name, ErrorCode openCode);
// Closes a history file if it is open and forgets it.
void CloseHistoryFile(std::FILE*& file);

// Closes the file and puts the limit and the record count back to 0.
void ResetErrorHistory();

}  // namespace tavrin
