#include "platform/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock/clock.h"

namespace tavrin::platform {
namespace {

enum class TerminalSource { Controlling, GivenFd, None };

// Alternate screen, no autowrap (a write into the last column must not
// scroll), cleared in the terminal's own colours, cursor home.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J\x1b[H";
// Default attributes, autowrap, and the normal screen with its cursor.
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?7h\x1b[?1049l";

constexpr int kEsc = 27;
// How long the bytes after an Esc may take to arrive and still belong to the
// key's sequence; a terminal sends a key's sequence in one piece.
constexpr int64_t kSequenceWaitMs = 50;
constexpr int32_t kSequenceStepMs = 2;
// Longest sequence read before the rest counts as keys again.
constexpr int kMaxSequenceBytes = 32;

struct Terminal {
    int Fd = -1;
    termios SavedModes{};
    bool ModesSaved = false;
    int LastAttr = -1;   // attribute of the last SGR sent, -1 when unknown
    bool Utf8 = false;   // the locale's characters are UTF-8
    int Pending = -1;    // a byte read after an Esc that was no sequence: the next key
    termios KeyModes{};  // the modes of a key read in progress
    bool KeyRead = false;
    int WakeRead = -1;  // a signal handler that returned wakes the key read here
    int WakeWrite = -1;
};

TerminalSource Source = TerminalSource::Controlling;
int GivenFd = -1;
Terminal Term;
ConsoleCell Cells[kConsoleRows][kConsoleCols];
// Cells written since attaching. The others still show the terminal's own
// colours, as entering the screen cleared it, so a redraw leaves them alone.
bool Written[kConsoleRows][kConsoleCols];
ConsoleCursor Cursor{0, 0};

// The signals the console hooks while it is attached. All but SIGCONT would
// leave the terminal unusable: they first give it back, then take their
// previous effect (SIGTSTP's default stops the process). SIGCONT takes its
// previous effect, then has the console come back.
constexpr int kHookedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr int kSignalCount = sizeof kHookedSignals / sizeof kHookedSignals[0];
struct sigaction PreviousActions[kSignalCount];
struct sigaction OurActions[kSignalCount];
bool Chained[kSignalCount];
// Set when a signal gave the terminal back and the process went on.
volatile sig_atomic_t GivenBack = 0;
// Set by SIGCONT: while the process was stopped others may have used the
// terminal, so the screen and the key modes are set up again.
volatile sig_atomic_t Continued = 0;
// SIGCONTs seen, so that a stop can tell that the job was continued while it
// gave the terminal back.
volatile sig_atomic_t ContinueCount = 0;

void Send(const char* data, size_t len) {
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(Term.Fd, data + done, len - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // terminal gone: the model stays, the screen is lost
        }
    }
}

// Output of one operation, collected so that a change reaches the terminal in
// as few writes as possible.
class OutBuf {
  public:
    ~OutBuf() { Flush(); }
    void Add(const char* s, size_t n) {
        if (n > sizeof data_ - len_) Flush();
        if (n > sizeof data_) return;
        std::memcpy(data_ + len_, s, n);
        len_ += n;
    }
    void Add(const char* s) { Add(s, std::strlen(s)); }
    void AddChar(char c) { Add(&c, 1); }
    void Flush() {
        Send(data_, len_);
        len_ = 0;
    }

  private:
    char data_[2048];
    size_t len_ = 0;
};

// Visible size of the terminal; cells beyond it stay in the model only.
void TerminalSize(int* cols, int* rows) {
    winsize ws{};
    if (ioctl(Term.Fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        *cols = ws.ws_col;
        *rows = ws.ws_row;
    } else {
        *cols = 80;
        *rows = 24;
    }
}

// Windows colour bits (blue 1, green 2, red 4) to the VT100 colour index
// (red 1, green 2, blue 4).
int VtColour(int bits) {
    return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2);
}

void AddAttribute(OutBuf& out, uint16_t attr) {
    if (Term.LastAttr == attr) return;
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x0F;
    char sgr[32];
    int n = std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + VtColour(fg),
                          (bg & 8 ? 100 : 40) + VtColour(bg));
    out.Add(sgr, static_cast<size_t>(n));
    Term.LastAttr = attr;
}

void AddMove(OutBuf& out, int x, int y) {
    char cup[32];
    int n = std::snprintf(cup, sizeof cup, "\x1b[%d;%dH", y + 1, x + 1);
    out.Add(cup, static_cast<size_t>(n));
}

// Latin-1 bytes as UTF-8 (one cell each) where the locale is UTF-8, else '?'
// (the terminal's character set is not known); control bytes as '?'.
void AddGlyph(OutBuf& out, unsigned char c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x80 && !Term.Utf8)) {
        out.AddChar('?');
    } else if (c < 0x80) {
        out.AddChar(static_cast<char>(c));
    } else {
        out.AddChar(static_cast<char>(0xC0 | (c >> 6)));
        out.AddChar(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Mirrors cells [x0, x1) of row y to the terminal, then puts the terminal's
// cursor back where the model has it.
void Render(int y, int x0, int x1) {
    int cols = 0, rows = 0;
    TerminalSize(&cols, &rows);
    OutBuf out;
    if (y < rows && x0 < cols) {
        if (x1 > cols) x1 = cols;
        AddMove(out, x0, y);
        for (int x = x0; x < x1; ++x) {
            AddAttribute(out, Cells[y][x].Attr);
            AddGlyph(out, static_cast<unsigned char>(Cells[y][x].Ch));
        }
    }
    AddMove(out, Cursor.X < cols ? Cursor.X : cols - 1, Cursor.Y < rows ? Cursor.Y : rows - 1);
}

int OpenTerminal() {
    switch (Source) {
        case TerminalSource::None:
            return -1;
        case TerminalSource::GivenFd:
            return fcntl(GivenFd, F_DUPFD_CLOEXEC, 0);
        case TerminalSource::Controlling:
            break;
    }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // A background process that touches its terminal is stopped by the kernel.
    if (!isatty(fd) || tcgetpgrp(fd) != getpgrp()) {
        close(fd);
        return -1;
    }
    return fd;
}

// The character set named by the locale variables, in their order of weight.
bool LocaleIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string lower(value);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

// Whether another process group has the terminal.
bool InBackground() {
    const pid_t foreground = tcgetpgrp(Term.Fd);
    return foreground >= 0 && foreground != getpgrp();
}

// Called from a signal handler: only async-signal-safe calls, on data that
// was complete before the handler was installed. A process that is no longer
// in the foreground leaves the modes to the shell that took the terminal (as
// it does when another process of the job, stopped at once, let it), and is
// not to be stopped by SIGTTOU here.
void GiveTerminalBack() {
    if (Term.Fd < 0) return;
    ssize_t sent = write(Term.Fd, kLeaveScreen.data(), kLeaveScreen.size());
    (void)sent;
    if (!Term.ModesSaved) return;
    sigset_t ttou, mask;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &mask);
    if (!InBackground()) tcsetattr(Term.Fd, TCSANOW, &Term.SavedModes);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

int SignalSlot(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kHookedSignals[i] == sig) return i;
    return -1;
}

// The effect the signal had before the console hooked it.
void TakePreviousEffect(int slot, int sig, siginfo_t* info, void* context) {
    const struct sigaction& previous = PreviousActions[slot];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        // SIGCONT's default, going on, has been taken already.
        if (sig == SIGCONT) return;
        // The default effect, by this very signal: taken as soon as the
        // signal, blocked while its handler runs, is let through.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        // Still here: the default was a stop and the process has been
        // continued, so the terminal is guarded again.
        sigaction(sig, &OurActions[slot], nullptr);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    }
}

void OnConsoleSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const sig_atomic_t continues = ContinueCount;
    bool takeEffect = true;
    if (sig == SIGCONT) {
        ContinueCount = continues + 1;
        Continued = 1;
    } else {
        GiveTerminalBack();
        // Whatever the previous effect, the console comes back at its next
        // use if the process goes on.
        GivenBack = 1;
        // A stop that the job's SIGCONT overtook meanwhile (the shell saw
        // another process of the job stop and was told fg) is not taken: it
        // would stop the process with nobody left to continue it.
        takeEffect = sig != SIGTSTP || ContinueCount == continues;
    }
    const int slot = SignalSlot(sig);
    if (slot >= 0 && takeEffect) TakePreviousEffect(slot, sig, info, context);
    // The process goes on: wake a key read that waits.
    if (Term.WakeWrite >= 0) {
        ssize_t woken = write(Term.WakeWrite, "", 1);
        (void)woken;
    }
    errno = savedErrno;
}

// Signals that were ignored stay ignored: they cannot harm the terminal.
void ChainSignals() {
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction previous {};
        Chained[i] = false;
        if (sigaction(kHookedSignals[i], nullptr, &previous) != 0) continue;
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        PreviousActions[i] = previous;
        struct sigaction& mine = OurActions[i];
        mine = {};
        mine.sa_sigaction = OnConsoleSignal;
        mine.sa_mask = previous.sa_mask;
        mine.sa_flags = SA_SIGINFO |
                        (previous.sa_flags & (SA_RESTART | SA_ONSTACK | SA_NODEFER | SA_RESETHAND));
        Chained[i] = sigaction(kHookedSignals[i], &mine, nullptr) == 0;
    }
}

// The previous handlers come back, unless someone replaced ours meanwhile.
void UnchainSignals() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (!Chained[i]) continue;
        Chained[i] = false;
        struct sigaction current {};
        if (sigaction(kHookedSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnConsoleSignal)
            sigaction(kHookedSignals[i], &PreviousActions[i], nullptr);
    }
}

void DrainWake() {
    char buf[16];
    if (Term.WakeRead >= 0)
        while (read(Term.WakeRead, buf, sizeof buf) > 0) {
        }
}

// A process continued in the background asks for its terminal as a terminal
// program does: setting the modes stops it (SIGTTOU) until it is brought to
// the foreground, whose SIGCONT lets the call go on. True once the process
// has the terminal.
bool AwaitForeground() {
    if (!InBackground()) return true;
    termios modes{};
    if (tcgetattr(Term.Fd, &modes) == 0) tcsetattr(Term.Fd, TCSANOW, &modes);
    return !InBackground();  // SIGTTOU ignored or blocked: not yet
}

// After a signal whose handler returned, or a stop: the screen, its contents
// and the key read's modes again, once the process has the terminal.
void ResumeIfPending() {
    if ((!GivenBack && !Continued) || Term.Fd < 0 || !AwaitForeground()) return;
    GivenBack = 0;
    Continued = 0;
    DrainWake();
    Term.LastAttr = -1;
    Send(kEnterScreen.data(), kEnterScreen.size());
    int cols = 0, rows = 0;
    TerminalSize(&cols, &rows);
    const int width = std::min(cols, kConsoleCols);
    for (int y = 0; y < std::min(rows, kConsoleRows); ++y) {
        for (int x = 0; x < width;) {
            int end = x;
            while (end < width && Written[y][end]) ++end;
            if (end > x) Render(y, x, end);
            x = end + 1;
        }
    }
    Render(0, 0, 0);
    if (Term.KeyRead) tcsetattr(Term.Fd, TCSANOW, &Term.KeyModes);
}

// One byte from the terminal; -1 when it is closed.
int ReadByte() {
    unsigned char byte = 0;
    ssize_t n;
    do {
        n = read(Term.Fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? byte : -1;
}

// Waits for the next byte as long as it takes; -1 when the terminal is gone.
int WaitByte() {
    if (Term.Pending >= 0) {
        const int byte = Term.Pending;
        Term.Pending = -1;
        return byte;
    }
    for (;;) {
        ResumeIfPending();
        pollfd fds[2] = {{Term.Fd, POLLIN, 0}, {Term.WakeRead, POLLIN, 0}};
        const int n = poll(fds, Term.WakeRead >= 0 ? 2 : 1, -1);
        if (n < 0 && errno != EINTR) return -1;
        if (n <= 0) continue;
        if (fds[1].revents != 0) DrainWake();
        if (fds[0].revents & POLLIN) return ReadByte();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
    }
}

// The next byte if it arrives within the sequence wait, else -1. The wait
// goes through the clock, so a manual clock ends it at once.
int FollowingByte() {
    const int64_t start = MonotonicMs();
    for (;;) {
        pollfd fd{Term.Fd, POLLIN, 0};
        if (poll(&fd, 1, 0) > 0) return (fd.revents & POLLIN) ? ReadByte() : -1;
        if (MonotonicMs() - start >= kSequenceWaitMs) return -1;
        SleepMs(kSequenceStepMs);
    }
}

// Consumes the rest of a control sequence after "Esc [" (csi) or "Esc O":
// parameter and intermediate bytes (0x20-0x3F) up to one final byte
// (0x40-0x7E). The Linux console's function keys put one letter after a
// second '[' ("Esc [ [ A"). A byte that cannot belong is the next key.
void SkipSequence(bool csi) {
    int byte = FollowingByte();
    if (csi && byte == '[') {
        FollowingByte();
        return;
    }
    for (int i = 0; byte >= 0 && i < kMaxSequenceBytes; ++i) {
        if (byte >= 0x40 && byte <= 0x7E) return;
        if (byte < 0x20 || byte > 0x3F) {
            Term.Pending = byte;
            return;
        }
        byte = FollowingByte();
    }
}

// Continuation bytes that a byte of the form of a UTF-8 lead byte announces;
// 0 for a byte of no such form (ASCII, a continuation byte, 0xF8-0xFF). The
// sequences of 0xC0, 0xC1 and 0xF5-0xF7 are overlong or past U+10FFFF: no
// character, but read whole all the same.
int Utf8Continuations(int byte) {
    if ((byte & 0xE0) == 0xC0) return 1;
    if ((byte & 0xF0) == 0xE0) return 2;
    if ((byte & 0xF8) == 0xF0) return 3;
    return 0;
}

// The key of the UTF-8 sequence whose first byte is `lead` (0x80 or above),
// its further bytes each within the sequence wait: the character's Latin-1
// code where it has one, else kConsoleKeyNoChar. Bytes that make no character
// are one key without a character too: a byte that leads none, or a sequence
// that is overlong, a surrogate, past U+10FFFF, or broken off by the wait or by
// a byte that cannot belong, which is then the next key.
int ReadUtf8Key(int lead) {
    const int count = Utf8Continuations(lead);
    if (count == 0) return kConsoleKeyNoChar;
    uint32_t code = static_cast<uint32_t>(lead) & (0x3Fu >> count);
    for (int i = 0; i < count; ++i) {
        const int byte = FollowingByte();
        if (byte < 0x80 || byte > 0xBF) {
            if (byte >= 0) Term.Pending = byte;
            return kConsoleKeyNoChar;
        }
        code = code << 6 | (static_cast<uint32_t>(byte) & 0x3F);
    }
    constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kConsoleKeyNoChar;
    return code <= 0xFF ? static_cast<int>(code) : kConsoleKeyNoChar;
}

// One key: the sequences of arrow, editing and function keys are no key and
// are read whole; an Esc with nothing after it is the key 27; where the locale
// is UTF-8, a character's bytes are one key.
int ReadKeyByte() {
    for (;;) {
        const int byte = WaitByte();
        if (byte >= 0x80 && Term.Utf8) return ReadUtf8Key(byte);
        if (byte != kEsc) return byte;
        const int next = FollowingByte();
        if (next == '[' || next == 'O') {
            SkipSequence(next == '[');
            continue;
        }
        Term.Pending = next;
        return kEsc;
    }
}

// A process that ends with the console attached gives the terminal back.
struct DetachAtExit {
    ~DetachAtExit() { ConsoleDetach(); }
} detachAtExit;

}  // namespace

bool ConsoleAttach() {
    if (Term.Fd >= 0) return true;
    int fd = OpenTerminal();
    if (fd < 0) return false;
    Term.Fd = fd;
    Term.ModesSaved = tcgetattr(fd, &Term.SavedModes) == 0;
    Term.LastAttr = -1;
    Term.Utf8 = LocaleIsUtf8();
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        Term.WakeRead = wake[0];
        Term.WakeWrite = wake[1];
    }
    for (auto& row : Cells)
        for (auto& cell : row) cell = ConsoleCell{' ', kConsoleBlankAttribute};
    std::memset(Written, 0, sizeof Written);
    Cursor = ConsoleCursor{0, 0};
    GivenBack = 0;
    Continued = 0;
    ContinueCount = 0;
    ChainSignals();
    Send(kEnterScreen.data(), kEnterScreen.size());
    return true;
}

void ConsoleDetach() {
    if (Term.Fd < 0) return;
    // The terminal first, while the handlers still guard it; a signal that
    // comes between then finds it given back already.
    if (!GivenBack) Send(kLeaveScreen.data(), kLeaveScreen.size());
    if (Term.ModesSaved) tcsetattr(Term.Fd, TCSANOW, &Term.SavedModes);
    UnchainSignals();
    close(Term.Fd);
    if (Term.WakeRead >= 0) close(Term.WakeRead);
    if (Term.WakeWrite >= 0) close(Term.WakeWrite);
    Term = Terminal{};
    GivenBack = 0;
    Continued = 0;
}

bool ConsoleAttached() {
    return Term.Fd >= 0;
}

bool RingTerminalBell() {
    const char bell = '\a';
    if (Term.Fd >= 0) return write(Term.Fd, &bell, 1) == 1;
    const int fd = OpenTerminal();
    if (fd < 0) return false;
    const bool rung = write(fd, &bell, 1) == 1;
    close(fd);
    return rung;
}

void ConsolePutText(int64_t x, int64_t y, const char* text, size_t len, uint16_t attr) {
    if (Term.Fd < 0 || text == nullptr || y < 0 || y >= kConsoleRows || x >= kConsoleCols) return;
    ResumeIfPending();
    // Characters left of column 0 are clipped like those past the last column.
    int64_t first = x < 0 ? -x : 0;
    if (static_cast<uint64_t>(first) >= len) return;
    int64_t end = x + static_cast<int64_t>(len);
    if (end > kConsoleCols) end = kConsoleCols;
    int row = static_cast<int>(y);
    int x0 = static_cast<int>(x + first);
    int x1 = static_cast<int>(end);
    for (int col = x0; col < x1; ++col) {
        Cells[row][col] = ConsoleCell{text[col - x], attr};
        Written[row][col] = true;
    }
    Render(row, x0, x1);
}

bool ConsoleSetCursor(int64_t x, int64_t y) {
    if (Term.Fd < 0 || x < 0 || y < 0 || x >= kConsoleCols || y >= kConsoleRows) return false;
    ResumeIfPending();
    Cursor = ConsoleCursor{static_cast<int>(x), static_cast<int>(y)};
    Render(0, 0, 0);
    return true;
}

int ConsoleReadKey() {
    if (Term.Fd < 0) return 0;
    ResumeIfPending();
    termios modes{};
    bool haveModes = tcgetattr(Term.Fd, &modes) == 0;
    if (haveModes) {
        termios raw = modes;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        Term.KeyModes = raw;
        Term.KeyRead = true;
        tcsetattr(Term.Fd, TCSANOW, &raw);
    }
    const int key = ReadKeyByte();
    Term.KeyRead = false;
    if (haveModes) tcsetattr(Term.Fd, TCSANOW, &modes);
    if (key < 0) return 0;
    if (haveModes && modes.c_cc[VERASE] != _POSIX_VDISABLE && key == modes.c_cc[VERASE]) return 8;
    return key;
}

ConsoleCell ConsoleCellAt(int x, int y) {
    if (x < 0 || y < 0 || x >= kConsoleCols || y >= kConsoleRows) return ConsoleCell{' ', 0};
    return Cells[y][x];
}

ConsoleCursor ConsoleCursorAt() {
    return Cursor;
}

void UseConsoleTerminal(int fd) {
    Source = fd >= 0 ? TerminalSource::GivenFd : TerminalSource::None;
    GivenFd = fd;
}

void ResetConsoleTerminal() {
    ConsoleDetach();
    UseControllingTerminal();
    std::memset(Cells, 0, sizeof Cells);
    std::memset(Written, 0, sizeof Written);
    Cursor = ConsoleCursor{0, 0};
}

void UseControllingTerminal() {
    Source = TerminalSource::Controlling;
    GivenFd = -1;
}

}  // namespace tavrin::platform
