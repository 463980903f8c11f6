/*
 * Opens a pty pair. The constructor unlocks the master, opens the slave and starts Drain, which
 * copies master output into output_ under mutex_ until stop_ is set. Output and OutputWith copy
 * that buffer, the mode methods act on the slave, and Hangup stops the thread before closing the
 * master.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>

namespace tavrin::test {

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    const char* name = ptsname(master_);
    if (name != nullptr) slavePath_ = name;
    slave_ = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave_ < 0) {
        ADD_FAILURE() << "cannot open the pty slave";
        return;
    }
    drain_ = std::thread([this] { Drain(); });
}

PseudoTerminal::~PseudoTerminal() {
    Hangup();
    if (slave_ >= 0) close(slave_);
}

void PseudoTerminal::Hangup() {
    stop_ = true;
    // Joining before the close keeps Drain from reading a closed or reused descriptor.
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) close(master_);
    // Setting -1 means the destructor's second call to Hangup closes nothing.
    master_ = -1;
}

void PseudoTerminal::Drain() {
    char buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms poll timeout lets the loop see stop_ within about 20 ms.
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
    }
}

void PseudoTerminal::Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

std::string PseudoTerminal::Output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

std::string PseudoTerminal::OutputWith(const std::string& needle, int ms) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string out = Output();
    while (out.find(needle) == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        out = Output();
    }
    return out;
}

termios PseudoTerminal::Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void PseudoTerminal::MakeRaw() {
    termios t = Modes();
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    // VMIN 1 with VTIME 0 makes a read return as soon as one byte is there.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
}

bool PseudoTerminal::WaitForRawMode(int ms) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if ((Modes().c_lflag & ICANON) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace tavrin::test
