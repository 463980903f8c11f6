// Opening the files the engine reads and writes. Configuration, script, history
// and test-data files are always regular files: anything else in their place (a
// FIFO, a device, a directory, a socket) is refused at once, so no open blocks
// and no read spins on an endless device.
#pragma once

#include <cstdio>

namespace tavrin {

enum class LinkRule {
    Follow,  // a symbolic link in the path's place is followed, as fopen does
    Refuse,  // a symbolic link in the file's own place is refused
};

// Opens `path` like std::fopen with mode "r", "w" or "w+" ("w" and "w+" create
// the file and empty it), but without blocking and only when the file is a
// regular one. A file that is not regular is never emptied. Returns nullptr
// (errno set) when the file cannot be opened or is not a regular file.
std::FILE* OpenRegularFile(const char* path, const char* mode, LinkRule links = LinkRule::Follow);

}  // namespace tavrin
