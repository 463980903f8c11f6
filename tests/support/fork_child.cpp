/*
 * Runs a check in a forked child and maps the outcome to 0, 1, -1 or -2, waiting at most 5 s.
 */
#include "tests/support/fork_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tavrin::test {

int ResultInForkChild(const std::function<bool()>& check) {
    const pid_t pid = fork();
    // _exit skips the atexit handlers and the stdio flushing inherited from the parent.
    if (pid == 0) _exit(check() ? 0 : 1);
    if (pid < 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaping the killed child leaves no zombie behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace tavrin::test
