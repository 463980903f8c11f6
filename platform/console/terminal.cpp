#include "platform/console/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrin::platform {
namespace {

enum class TerminalSource { Controlling, GivenFd, None };

struct Terminal {
    int Fd = -1;
    termios SavedModes{};
    bool ModesSaved = false;
    int LastAttr = -1;  // attribute of the last SGR sent, -1 when unknown
};

TerminalSource Source = TerminalSource::Controlling;
int GivenFd = -1;
Terminal Term;
ConsoleCell Cells[kConsoleRows][kConsoleCols];
ConsoleCursor Cursor{0, 0};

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

void SendText(const char* s) {
    Send(s, std::strlen(s));
}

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

// Latin-1 bytes as UTF-8 (one cell each); control bytes as '?'.
void AddGlyph(OutBuf& out, unsigned char c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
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

}  // namespace

bool ConsoleAttach() {
    if (Term.Fd >= 0) return true;
    int fd = OpenTerminal();
    if (fd < 0) return false;
    Term.Fd = fd;
    Term.ModesSaved = tcgetattr(fd, &Term.SavedModes) == 0;
    Term.LastAttr = -1;
    for (auto& row : Cells)
        for (auto& cell : row) cell = ConsoleCell{' ', kConsoleBlankAttribute};
    Cursor = ConsoleCursor{0, 0};
    // Alternate screen, no autowrap (a write into the last column must not
    // scroll), cleared in the terminal's own colours, cursor home.
    SendText("\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J\x1b[H");
    return true;
}

void ConsoleDetach() {
    if (Term.Fd < 0) return;
    SendText("\x1b[0m\x1b[?7h\x1b[?1049l");
    if (Term.ModesSaved) tcsetattr(Term.Fd, TCSANOW, &Term.SavedModes);
    close(Term.Fd);
    Term = Terminal{};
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
    }
    Render(row, x0, x1);
}

bool ConsoleSetCursor(int64_t x, int64_t y) {
    if (Term.Fd < 0 || x < 0 || y < 0 || x >= kConsoleCols || y >= kConsoleRows) return false;
    Cursor = ConsoleCursor{static_cast<int>(x), static_cast<int>(y)};
    Render(0, 0, 0);
    return true;
}

int ConsoleReadKey() {
    if (Term.Fd < 0) return 0;
    termios modes{};
    bool haveModes = tcgetattr(Term.Fd, &modes) == 0;
    if (haveModes) {
        termios raw = modes;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(Term.Fd, TCSANOW, &raw);
    }
    unsigned char byte = 0;
    ssize_t n;
    do {
        n = read(Term.Fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (haveModes) tcsetattr(Term.Fd, TCSANOW, &modes);
    if (n != 1) return 0;
    if (haveModes && modes.c_cc[VERASE] != _POSIX_VDISABLE && byte == modes.c_cc[VERASE]) return 8;
    return byte;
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

void UseControllingTerminal() {
    Source = TerminalSource::Controlling;
    GivenFd = -1;
}

}  // namespace tavrin::platform
