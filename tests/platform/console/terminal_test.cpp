#include "platform/console/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "tests/support/engine_test.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_env.h"

namespace tavrin::platform {
namespace {

class TerminalTest : public test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseConsoleTerminal(pty_.SlaveFd());
    }
    void TearDown() override {
        ConsoleDetach();
        UseControllingTerminal();
    }
    test::PseudoTerminal pty_;
};

constexpr const char* kLeave = "\x1b[0m\x1b[?7h\x1b[?1049l";
constexpr const char* kEnter = "\x1b[?1049h";

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// What the terminal printed after the first `seen` bytes, once that holds
// `needle` (or after five seconds).
std::string OutputSince(const test::PseudoTerminal& pty, size_t seen, const std::string& needle) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const std::string out = pty.Output().substr(seen);
        if (out.find(needle) != std::string::npos || std::chrono::steady_clock::now() > end)
            return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string RowText(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += ConsoleCellAt(x, y).Ch;
    return s;
}

TEST_F(TerminalTest, WritesReachModelAndTerminal) {
    ASSERT_TRUE(ConsoleAttach());
    EXPECT_EQ(ConsoleCellAt(3, 2).Attr, kConsoleBlankAttribute);
    ConsolePutText(3, 2, "Hi", 2, 0x1E);
    EXPECT_EQ(RowText(2, 2, 6), " Hi ");
    EXPECT_EQ(ConsoleCellAt(3, 2).Attr, 0x1E);
    EXPECT_EQ(ConsoleCellAt(5, 2).Attr, kConsoleBlankAttribute);
    EXPECT_TRUE(ConsoleSetCursor(5, 2));

    // Alternate screen, then the text at row 3, column 4 in bright yellow on
    // blue, then the cursor.
    std::string out = pty_.OutputWith("\x1b[3;6H");
    EXPECT_EQ(out.find("\x1b[?1049h"), 0u);
    EXPECT_NE(out.find("\x1b[3;4H\x1b[0;93;44mHi"), std::string::npos) << out;
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[3;6H");
}

TEST_F(TerminalTest, ClipsToTheModelAndShowsControlBytesAsSubstitutes) {
    ASSERT_TRUE(ConsoleAttach());
    ConsolePutText(-2, 0, "abcd", 4, 0x70);  // the two left of column 0 are lost
    EXPECT_EQ(RowText(0, 0, 3), "cd ");
    ConsolePutText(kConsoleCols - 2, 1, "xyz", 3, 0x70);
    EXPECT_EQ(RowText(1, kConsoleCols - 2, kConsoleCols), "xy");
    EXPECT_EQ(ConsoleCellAt(0, 2).Ch, ' ') << "no wrap into the next row";
    ConsolePutText(0, kConsoleRows, "q", 1, 0x70);
    ConsolePutText(0, -1, "q", 1, 0x70);
    EXPECT_FALSE(ConsoleSetCursor(-1, 0));
    EXPECT_FALSE(ConsoleSetCursor(0, kConsoleRows));

    ConsolePutText(0, 5, "a\x1b[2Jb\x9b", 7, 0x70);
    EXPECT_EQ(ConsoleCellAt(1, 5).Ch, '\x1b') << "the model keeps the byte";
    EXPECT_NE(pty_.OutputWith("a?[2Jb?").find("a?[2Jb?"), std::string::npos);
}

TEST_F(TerminalTest, KeyReadSwitchesToRawKeysAndRestoresTheModes) {
    ASSERT_TRUE(ConsoleAttach());
    const termios before = pty_.Modes();
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    ASSERT_NE(before.c_iflag & ICRNL, 0u);

    // Type only once the reader waits with line input off, as a person would.
    std::thread typist([this] {
        if (pty_.WaitForRawMode(5000)) pty_.Type("\r");
    });
    int key = ConsoleReadKey();
    typist.join();
    EXPECT_EQ(key, 13) << "Enter arrives untranslated";

    const termios after = pty_.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

// Outside a UTF-8 locale every byte is a key, as from a Latin-1 terminal.
TEST_F(TerminalTest, EraseKeyReadsAsBackspace) {
    const test::ScopedEnv locale("LC_ALL", "C");
    ASSERT_TRUE(ConsoleAttach());
    pty_.MakeRaw();
    const cc_t erase = pty_.Modes().c_cc[VERASE];
    pty_.Type(std::string(1, static_cast<char>(erase)) + "\xc3\xa9");
    EXPECT_EQ(ConsoleReadKey(), 8);
    EXPECT_EQ(ConsoleReadKey(), 0xC3);
    EXPECT_EQ(ConsoleReadKey(), 0xA9);
}

struct KeyCase {
    const char* Typed;
    std::vector<int> Keys;  // what the key reads give for it, in order
};

// Types each case's bytes and reads its keys; nothing is left unread.
void ExpectKeys(test::PseudoTerminal& pty, const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        pty.Type(c.Typed);
        for (int key : c.Keys) EXPECT_EQ(ConsoleReadKey(), key) << testing::PrintToString(c.Typed);
    }
    int unread = -1;
    EXPECT_EQ(ioctl(pty.SlaveFd(), FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0);
}

TEST_F(TerminalTest, KeySequencesAreReadWholeAsNoKey) {
    UseManualClock({2026, 1, 1, 0, 0, 0, 0});  // the wait after an Esc costs nothing
    ASSERT_TRUE(ConsoleAttach());
    pty_.MakeRaw();
    const std::vector<KeyCase> cases = {
        {"\x1b[Ax", {'x'}},      // Up
        {"\x1bOPx", {'x'}},      // F1
        {"\x1b[1~x", {'x'}},     // Home
        {"\x1b[15;2~x", {'x'}},  // Shift-F5
        {"\x1b[1;5Dx", {'x'}},   // Ctrl-Left
        {"\x1b[[Ax", {'x'}},     // F1 of the Linux console
        {"\x1b", {27}},          // Esc alone
        {"\x1bx", {27, 'x'}},    // Esc, then a key
        {"\x1b\x1b[Bx", {27, 'x'}},
        {"\x1b[2\r", {13}},  // a sequence broken off by Enter
    };
    ExpectKeys(pty_, cases);
    EXPECT_LE(ManualSleptMs(), 3 * 50 + 10) << "bounded waits, only after a lone Esc";
    UseSystemClock();
}

// With a UTF-8 locale a character's bytes are one key; bytes that make no
// character are one key without a character, and a byte that breaks off a
// sequence is the next key.
TEST_F(TerminalTest, Utf8CharactersAreOneKeyEach) {
    const test::ScopedEnv locale("LC_ALL", "C.UTF-8");
    UseManualClock({2026, 1, 1, 0, 0, 0, 0});  // the wait for a character's bytes costs nothing
    ASSERT_TRUE(ConsoleAttach());
    pty_.MakeRaw();
    const std::vector<KeyCase> cases = {
        {"\xc3\xa9x", {0xE9, 'x'}},                                  // é: its Latin-1 code
        {"\xc2\xa0", {0xA0}},                                        // the lowest of two bytes
        {"\xe2\x82\xacx", {kConsoleKeyNoChar, 'x'}},                 // €: no Latin-1 character
        {"\xf0\x9f\x98\x80x", {kConsoleKeyNoChar, 'x'}},             // four bytes
        {"\x1b\xc3\xa9", {27, 0xE9}},                                // after an Esc
        {"\xe2\x82x", {kConsoleKeyNoChar, 'x'}},                     // broken off
        {"\xc3x", {kConsoleKeyNoChar, 'x'}},                         // a lead byte on its own
        {"\xc3\xc3\xa9", {kConsoleKeyNoChar, 0xE9}},                 // broken off by the next lead
        {"\xa9\xffx", {kConsoleKeyNoChar, kConsoleKeyNoChar, 'x'}},  // bytes that lead none
        {"\xc0\xafx", {kConsoleKeyNoChar, 'x'}},                     // an overlong '/'
        {"\xe0\x80\xaf\xed\xa0\x80",
         {kConsoleKeyNoChar, kConsoleKeyNoChar}},  // overlong, surrogate
        {"\xf4\x90\x80\x80\xf5\x80\x80\x80x",
         {kConsoleKeyNoChar, kConsoleKeyNoChar, 'x'}},  // past U+10FFFF
        // A lead byte whose continuation comes after the wait, then that byte.
        {"\xc3", {kConsoleKeyNoChar}},
        {"\xa9", {kConsoleKeyNoChar}},
    };
    ExpectKeys(pty_, cases);
    UseSystemClock();
}

// In a child process that has the console attached: a signal with its default
// effect, or the end of the process.
TEST_F(TerminalTest, SignalsAndTheEndOfTheProcessGiveTheTerminalBack) {
    const termios before = pty_.Modes();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, 0}) {
        SCOPED_TRACE(sig ? strsignal(sig) : "exit");
        const size_t seen = pty_.Output().size();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (sig) signal(sig, SIG_DFL);
            if (!ConsoleAttach()) _exit(90);
            if (sig) {
                ConsoleReadKey();
                _exit(91);
            }
            termios raw = before;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            tcsetattr(pty_.SlaveFd(), TCSANOW, &raw);
            std::exit(3);
        }
        if (sig) {
            ASSERT_TRUE(pty_.WaitForRawMode(5000));
            kill(child, sig);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (sig) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << std::hex << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << std::hex << status;
        }
        const termios after = pty_.Modes();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_TRUE(EndsWith(OutputSince(pty_, seen, kLeave), kLeave));
    }
}

// A child in a process group of its own waits for a key on the console. Each
// stop gives the terminal back; each SIGCONT brings the screen back, repainted
// from the cell model, with the key modes, whatever the modes were meanwhile:
// after SIGTSTP (twice: the handler is there again after the first) and after
// SIGSTOP, which the console cannot see coming.
TEST_F(TerminalTest, AStopGivesTheTerminalBackAndSigcontTakesItAgain) {
    const termios before = pty_.Modes();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setpgid(0, 0);  // a group whose stop a parent outside it can see
        signal(SIGTSTP, SIG_DFL);
        signal(SIGCONT, SIG_DFL);
        if (!ConsoleAttach()) _exit(90);
        ConsolePutText(2, 1, "Hi", 2, 0x1E);
        _exit(ConsoleReadKey() == 'k' ? 7 : 91);
    }
    // A failed check leaves no child waiting for its key.
    struct Reaper {
        pid_t Pid;
        bool Reaped = false;
        ~Reaper() {
            if (Reaped) return;
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    } reaper{child};
    for (int sig : {SIGTSTP, SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_TRUE(pty_.WaitForRawMode(5000));
        const size_t seen = pty_.Output().size();
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << std::hex << status;
        if (sig == SIGTSTP) {
            EXPECT_TRUE(EndsWith(OutputSince(pty_, seen, kLeave), kLeave));
            EXPECT_EQ(pty_.Modes().c_lflag, before.c_lflag);
        }
        // Someone else's modes while it is stopped, as a shell's.
        tcsetattr(pty_.SlaveFd(), TCSANOW, &before);
        const size_t stopped = pty_.Output().size();
        kill(child, SIGCONT);
        const std::string out = OutputSince(pty_, stopped, "Hi");
        const size_t entered = out.find(kEnter);
        ASSERT_NE(entered, std::string::npos) << "the screen again";
        EXPECT_NE(out.find("Hi", entered), std::string::npos) << "repainted";
    }
    ASSERT_TRUE(pty_.WaitForRawMode(5000)) << "the key modes again";
    pty_.Type("k");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    reaper.Reaped = true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << std::hex << status;
    EXPECT_EQ(pty_.Modes().c_lflag, before.c_lflag);
}

volatile sig_atomic_t HostHandlerCalls = 0;
void HostHandler(int) {
    HostHandlerCalls = HostHandlerCalls + 1;
}

TEST_F(TerminalTest, AHandlerThatWasThereRunsAndTheConsoleComesBack) {
    struct sigaction host {
    }, ignore{}, oldHup{}, oldQuit{}, now{};
    host.sa_handler = HostHandler;
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGHUP, &host, &oldHup), 0);
    ASSERT_EQ(sigaction(SIGQUIT, &ignore, &oldQuit), 0);
    HostHandlerCalls = 0;

    ASSERT_TRUE(ConsoleAttach());
    sigaction(SIGQUIT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "an ignored signal stays ignored";
    ConsolePutText(2, 1, "Hi", 2, 0x1E);

    // The signal arrives on another thread while the key read waits; once its
    // handler has returned, the screen and the key modes come back and the
    // read goes on.
    std::thread typist([this] {
        pty_.WaitForRawMode(5000);
        raise(SIGHUP);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const std::string out = pty_.Output();
            const size_t left = out.find(kLeave);
            if (left != std::string::npos && out.find(kEnter, left) != std::string::npos) break;
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pty_.WaitForRawMode(5000);
        pty_.Type("k");  // in any case, so that a failure cannot hang the read
    });
    EXPECT_EQ(ConsoleReadKey(), 'k');
    typist.join();
    EXPECT_EQ(HostHandlerCalls, 1);
    const std::string out = pty_.Output();
    const size_t left = out.find(kLeave);
    ASSERT_NE(left, std::string::npos) << "given back on the signal";
    EXPECT_NE(out.find("Hi", out.find(kEnter, left)), std::string::npos) << "repainted";

    ConsoleDetach();
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, HostHandler) << "the host's handler is back";
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

TEST_F(TerminalTest, DetachGivesTheTerminalBack) {
    const termios before = pty_.Modes();
    ASSERT_TRUE(ConsoleAttach());
    EXPECT_TRUE(ConsoleAttach()) << "an attached console is reused";
    EXPECT_EQ(pty_.OutputWith("\x1b[H").find("\x1b[?1049h", 1), std::string::npos);
    pty_.MakeRaw();  // whatever happened to the modes while attached
    ConsoleDetach();
    EXPECT_FALSE(ConsoleAttached());
    const termios after = pty_.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    std::string out = pty_.OutputWith("\x1b[?1049l");
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?1049l");
    EXPECT_NE(out.find("\x1b[?7h"), std::string::npos) << "autowrap back on";
}

class TerminalAbsent : public test::EngineTest {};

TEST_F(TerminalAbsent, NothingHappensAndKeysReturnAtOnce) {
    UseConsoleTerminal(-1);
    EXPECT_FALSE(ConsoleAttach());
    EXPECT_FALSE(ConsoleAttached());
    ConsolePutText(0, 0, "x", 1, 0x1E);
    EXPECT_NE(ConsoleCellAt(0, 0).Ch, 'x');
    EXPECT_FALSE(ConsoleSetCursor(0, 0));
    EXPECT_EQ(ConsoleReadKey(), 0);
    ConsoleDetach();
    UseControllingTerminal();
}

}  // namespace
}  // namespace tavrin::platform
