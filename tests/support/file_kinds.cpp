/*
 * Puts a FIFO, a link to /dev/zero, a dangling link or a folder at a name, throwing when the call
 * fails, and names each kind for test messages.
 */
#include "tests/support/file_kinds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace tavrin::test {

void MakeNonRegular(NonRegular kind, const std::string& name) {
    // Clearing the name first keeps mkfifo, symlink and mkdir from failing on an entry that
    // already exists.
    std::filesystem::remove_all(name);
    int r = 0;
    switch (kind) {
        case NonRegular::Fifo:
            r = ::mkfifo(name.c_str(), 0600);
            break;
        case NonRegular::Device:
            r = ::symlink("/dev/zero", name.c_str());
            break;
        case NonRegular::DanglingLink:
            // The link's target is resolved relative to the link's own directory.
            r = ::symlink("no-such-file", name.c_str());
            break;
        case NonRegular::Folder:
            r = ::mkdir(name.c_str(), 0700);
            break;
    }
    if (r != 0) throw std::runtime_error("cannot make " + name);
}

const char* KindName(NonRegular kind) {
    switch (kind) {
        case NonRegular::Fifo:
            return "FIFO";
        case NonRegular::Device:
            return "device";
        case NonRegular::DanglingLink:
            return "dangling link";
        case NonRegular::Folder:
            return "folder";
    }
    return "?";
}

}  // namespace tavrin::test
