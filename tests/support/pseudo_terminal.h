// A pseudo-terminal pair for tests that need a terminal: the code under test
// gets the slave side, the test types into the master side, and a thread
// drains and keeps everything the slave side prints (a full pty would block
// the writer).
#pragma once

#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tavrin::test {

class PseudoTerminal {
  public:
    PseudoTerminal();  // fails the current test when no pty can be made
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int SlaveFd() const { return slave_; }
    // The slave side's device path, for code that opens the terminal itself.
    const std::string& SlavePath() const { return slavePath_; }
    // Bytes as if typed on the terminal.
    void Type(const std::string& keys);
    // Everything printed so far.
    std::string Output() const;
    // Everything printed, once it holds `needle` (the terminal driver passes
    // output on with a delay) or after `ms`.
    std::string OutputWith(const std::string& needle, int ms = 5000) const;
    // The slave side's modes, as the terminal driver holds them now.
    termios Modes() const;
    // Turns off line input, echo and input translation, so typed bytes reach
    // a reader unchanged whatever it does to the modes in between.
    void MakeRaw();
    // Waits up to `ms` until line input is off (a reader switched to raw keys).
    bool WaitForRawMode(int ms) const;
    // Closes the master side, as a device that goes away: the slave side hangs up.
    void Hangup();

  private:
    void Drain();

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string output_;
    std::thread drain_;
};

}  // namespace tavrin::test
