/*
 * Starts a program without waiting and keeps its pid in a process-wide list; each start first
 * reaps listed children that have ended, so finished programs do not linger as zombies.
 */
#include "platform/process/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace tavrin::platform {

namespace {

std::vector<pid_t>& Started() {
    static std::vector<pid_t> pids;
    return pids;
}

}  // namespace

int StartProgramNoWait(const char* path) {
    ReapStartedPrograms();
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return -1;
    // Signals the caller ignores or blocks reach the child at their defaults.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return -1;
    Started().push_back(pid);
    return static_cast<int>(pid);
}

void ReapStartedPrograms() {
    auto& pids = Started();
    for (size_t i = 0; i < pids.size();) {
        int status = 0;
        pid_t r = waitpid(pids[i], &status, WNOHANG);
        // Ended or erroring entries are dropped by moving the last one in; order is not kept.
        if (r == pids[i] || r < 0) {
            pids[i] = pids.back();
            pids.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace tavrin::platform
