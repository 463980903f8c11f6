/*
 * Opens the controlling terminal for each call, writes one BEL byte and closes it again; returns
 * false when there is no terminal or the byte is not written.
 */
#include "platform/console/bell.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavrin::platform {

bool RingTerminalBell() {
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const char bell = '\a';
    const bool written = write(fd, &bell, 1) == 1;
    close(fd);
    return written;
}

}  // namespace tavrin::platform
