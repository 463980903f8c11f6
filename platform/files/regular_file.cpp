#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrin {

std::FILE* OpenRegularFile(const char* path, const char* mode, LinkRule links) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = 0;
    bool create = false;
    if (std::strcmp(mode, "r") == 0) {
        flags = O_RDONLY;
    } else if (std::strcmp(mode, "w") == 0) {
        flags = O_WRONLY | O_CREAT;
        create = true;
    } else if (std::strcmp(mode, "w+") == 0) {
        flags = O_RDWR | O_CREAT;
        create = true;
    } else {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK keeps the open of a FIFO without a peer from waiting; the file
    // is emptied only after it is known to be regular (O_TRUNC would act first).
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == LinkRule::Refuse) flags |= O_NOFOLLOW;

    const int fd = ::open(path, flags, 0666);
    if (fd < 0) return nullptr;
    auto refuse = [fd](int error) -> std::FILE* {
        ::close(fd);
        errno = error;
        return nullptr;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(errno);
    if (!S_ISREG(st.st_mode)) return refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return refuse(errno);
    if (create && ::ftruncate(fd, 0) != 0) return refuse(errno);

    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) return refuse(errno);
    return file;
}

}  // namespace tavrin
