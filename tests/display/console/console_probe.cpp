// Calls one debug-screen export of libTavrin.so and prints its result on
// standard output (the screen itself goes to the controlling terminal):
//   console_probe [--held-stop FIFO] ints N I1 I2 I3 I4
//   console_probe [--held-stop FIFO] floats N F1 F2 F3 F4
// With --held-stop the terminal's stop and continue signals (SIGTSTP, SIGCONT)
// wait, blocked, until a byte arrives on FIFO, and are then taken on a thread
// of their own: a program whose handler runs only once its shell, which saw
// the rest of the job stop, has taken the terminal.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tavrin.h"

namespace {

void HoldStopUntilByteOn(const char* fifo) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    std::thread([path = std::string(fifo), held] {
        const int fd = open(path.c_str(), O_RDONLY);
        char byte;
        while (fd >= 0 && read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
        pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
        for (;;) pause();
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 9 && std::strcmp(argv[1], "--held-stop") == 0) {
        HoldStopUntilByteOn(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 7) {
        std::fprintf(stderr, "usage: console_probe [--held-stop FIFO] ints|floats N V1 V2 V3 V4\n");
        return 2;
    }
    int32_t result;
    if (std::strcmp(argv[1], "ints") == 0) {
        int32_t v[5];
        for (int i = 0; i < 5; ++i)
            v[i] = static_cast<int32_t>(std::strtol(argv[2 + i], nullptr, 0));
        result = ShowIntegers_D(v[0], v[1], v[2], v[3], v[4]);
    } else {
        float v[5];
        for (int i = 0; i < 5; ++i) v[i] = std::strtof(argv[2 + i], nullptr);
        result = ShowFloats_D(v[0], v[1], v[2], v[3], v[4]);
    }
    std::printf("%d\n", static_cast<int>(result));
    return 0;
}
