// The error history "Hst_Eror.dat": one record per header request, written at
// the current position of HistErrorFile. After HistErrorMax records the file
// is rewound (not truncated) and newer records overwrite the older ones.
#pragma once

namespace tavrin {

// Writes one record, time stamp and header line, then the procedure name and
// the message line, when the history is configured and its file is open.
void WriteErrorHistory(const char* header, const char* procName, const char* message);

}  // namespace tavrin
