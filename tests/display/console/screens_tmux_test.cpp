// The debug-screen exports in a real terminal: tmux runs console_probe in a
// pane (100 x 30 unless a case asks for less); the test reads the pane back
// with its colours, presses keys or sends a signal, and checks the result and
// that the terminal and the shell are as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

constexpr int kDefault = -1;
// Yellow on blue in terminal colour numbers: the screens' attribute 0x1E.
constexpr int kBrightYellow = 11;
constexpr int kBlue = 4;

struct Cell {
    char Ch = ' ';
    int Fg = kDefault;
    int Bg = kDefault;
};
using Screen = std::vector<std::vector<Cell>>;

// The build's program folder: from TAVRIN_BUILD_DIR under ctest, else the
// folder of this test program, which the probe is built beside.
std::string ProgramDir() {
    if (const char* build = std::getenv("TAVRIN_BUILD_DIR")) return std::string(build) + "/bin";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

std::string RunOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

void ApplySgr(const std::vector<int>& codes, Cell& pen) {
    for (size_t i = 0; i < codes.size(); ++i) {
        int c = codes[i];
        if (c == 0) {
            pen.Fg = pen.Bg = kDefault;
        } else if (c >= 30 && c <= 37) {
            pen.Fg = c - 30;
        } else if (c >= 90 && c <= 97) {
            pen.Fg = 8 + c - 90;
        } else if (c == 39) {
            pen.Fg = kDefault;
        } else if (c >= 40 && c <= 47) {
            pen.Bg = c - 40;
        } else if (c >= 100 && c <= 107) {
            pen.Bg = 8 + c - 100;
        } else if (c == 49) {
            pen.Bg = kDefault;
        } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (c == 38 ? pen.Fg : pen.Bg) = codes[i + 2];
            i += 2;
        }
    }
}

// The pane as `capture-pane -e -N` prints it: text with SGR sequences, the
// pen carried from line to line.
Screen ParseCapture(const std::string& text, int cols, int rows) {
    Screen screen(rows, std::vector<Cell>(cols));
    Cell pen;
    int row = 0, col = 0;
    for (size_t i = 0; i < text.size() && row < rows; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++row;
            col = 0;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> codes;
            int value = 0;
            bool any = false;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) ||
                                       text[j] == ';' || text[j] == ':')) {
                if (text[j] == ';' || text[j] == ':') {
                    codes.push_back(any ? value : 0);
                    value = 0;
                    any = false;
                } else {
                    value = value * 10 + (text[j] - '0');
                    any = true;
                }
                ++j;
            }
            codes.push_back(any ? value : 0);
            if (j < text.size() && text[j] == 'm') ApplySgr(codes, pen);
            i = j;
        } else if ((c & 0xC0) != 0x80 && col < cols) {  // one cell per character
            screen[row][col] = Cell{static_cast<char>(c), pen.Fg, pen.Bg};
            ++col;
        }
    }
    return screen;
}

std::string RowText(const Screen& s, int row, int from, int to) {
    std::string t;
    for (int x = from; x < to; ++x) t += s[row][x].Ch;
    return t;
}

// What "ints 7 26 -1 0 100" shows besides the logo.
const std::vector<std::tuple<int, int, std::string>> kIntegerScreen = {
    {32, 6, " DLL DEBUGGER "},
    {4, 9, " Number:    7"},
    {21, 9, " Int_1_dec:   26,   Int_1_hex:   1a"},
    {21, 11, " Int_2_dec:   -1,   Int_2_hex: ffffffff"},
    {21, 13, " Int_3_dec:    0,   Int_3_hex:    0"},
    {21, 15, " Int_4_dec:  100,   Int_4_hex:   64"},
};

class ScreenExports : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0)
            << "tmux is needed (scripts/deps installs it)";
        bin_ = ProgramDir() + "/";
        probe_ = bin_ + "console_probe";
        ASSERT_EQ(access(probe_.c_str(), X_OK), 0) << probe_;
    }
    void TearDown() override {
        if (started_) Tmux("kill-server");
        TempDirTest::TearDown();
    }

    std::string Tmux(const std::string& args) {
        return RunOutput("env -u TMUX tmux -S " + Dir() + "/tmux" + std::to_string(pane_) +
                         ".sock -f /dev/null " + args + " 2>&1");
    }
    std::string Show(const std::string& format) {
        std::string out = Tmux("display-message -p '" + format + "'");
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // A line on the normal screen, the terminal's modes before and after, the
    // program's result, messages and exit status, and whatever input it left
    // for the shell; the pane stays open afterwards. The shell survives a
    // Ctrl-C of its program.
    void Start(const std::string& command, int cols = 100, int rows = 30) {
        cols_ = cols;
        rows_ = rows;
        const std::string shell = "trap : INT && " + Recorded(command) + "; exec sleep 600";
        std::string out = Tmux("new-session -d -x " + std::to_string(cols) + " -y " +
                               std::to_string(rows) + " '" + shell + "'");
        ASSERT_EQ(out, "");
        started_ = true;
    }
    // The same at the prompt of an interactive shell, which has job control,
    // each part typed as its own line: Ctrl-Z stops the program alone, and the
    // shell waits for the program itself, as when a person types it.
    void StartAtPrompt(const std::string& command) {
        StartShell();
        TypeLine("clear; " + Before());
        ASSERT_TRUE(WaitFor([] { return FileExists("before"); }));
        TypeLine(command + " > result 2> messages");
    }
    // The whole of what Start records as one job at the prompt: a subshell that
    // runs `setup` and waits for the program. Ctrl-Z stops the subshell at once,
    // and the shell, seeing its job stopped, takes the terminal whatever the
    // program is still doing.
    void StartSubshellAtPrompt(const std::string& setup, const std::string& command,
                               const std::string& modes = "") {
        StartShell(modes);
        TypeLine("clear; (" + setup + Recorded(command) + ")");
    }
    // An interactive shell, on a terminal with stty's `modes` added to its own.
    void StartShell(const std::string& modes = "") {
        std::string out =
            Tmux("new-session -d -x 100 -y 30 '" + (modes.empty() ? "" : "stty " + modes + " && ") +
                 "exec env HISTFILE=/dev/null PS1=\"$ \" bash --norc --noprofile -i'");
        ASSERT_EQ(out, "");
        started_ = true;
    }
    // The rest of what Start records, once the program at the prompt has ended.
    void FinishAtPrompt() { TypeLine(After()); }
    void TypeLine(const std::string& line) {
        Tmux("send-keys -l '" + line + "'");
        Tmux("send-keys Enter");
    }
    // A shell line that runs `command` in the test's folder and records what
    // Start describes.
    std::string Recorded(const std::string& command) {
        return Before() + " && " + command + " > result 2> messages; " + After();
    }
    // A line in the test's folder, and the modes before the program.
    std::string Before() { return "cd " + Dir() + " && echo BEFORE-SCREEN && stty -g > before"; }
    // The program's exit status, the modes after it, and the input it left.
    static std::string After() {
        return "echo $? > status; stty -g > after; stty -icanon -echo min 0 time 5; "
               "cat > leftover; stty \"$(cat before)\"; touch done";
    }
    void StartProbe(const std::string& args, int cols = 100, int rows = 30) {
        Start(probe_ + " " + args, cols, rows);
    }

    // The program the pane's shell runs, once it runs.
    pid_t ProgramPid() { return ChildOf(std::atoi(Show("#{pane_pid}").c_str())); }
    static pid_t ChildOf(pid_t parent) {
        const std::string task = std::to_string(parent);
        pid_t pid = 0;
        WaitFor([&] {
            pid = std::atoi(ReadFile("/proc/" + task + "/task/" + task + "/children").c_str());
            return pid > 0;
        });
        return pid;
    }
    // A process's state as /proc shows it ('T' once stopped).
    static char ProcessState(pid_t pid) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t name = stat.rfind(')');
        return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : '?';
    }

    // Bytes typed into the pane that no one has read yet.
    int UnreadInput() {
        int fd = open(Show("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return -1;
        int n = -1;
        if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
        close(fd);
        return n;
    }

    // The modes of the pane's terminal as they are now (all zero on failure).
    termios PaneModes() {
        termios t{};
        int fd = open(Show("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return t;
        if (tcgetattr(fd, &t) != 0) t = termios{};
        close(fd);
        return t;
    }
    // The probe waits for its key once the pane's terminal has line input off.
    bool WaitingForKey() {
        const termios t = PaneModes();
        return t.c_lflag != 0 && (t.c_lflag & ICANON) == 0;
    }
    // The shell waits at its prompt: the cursor just after the "$ " it wrote
    // (after the shell has set its line editor's modes).
    bool AtPrompt() {
        return Show("#{cursor_x}") == "2" && PaneRow(std::atoi(Show("#{cursor_y}").c_str())) == "$";
    }

    Screen Capture() { return ParseCapture(Tmux("capture-pane -p -e -N"), cols_, rows_); }

    // What "ints 7 26 -1 0 100" shows is up and waits for its key.
    bool IntegerScreenWaits() {
        return Show("#{alternate_on}") == "1" && Show("#{cursor_x},#{cursor_y}") == "56,15" &&
               WaitingForKey();
    }
    // After a stop: the screen as it was, repainted, with the key modes; a key
    // ends the program.
    void ExpectIntegerScreenBackAndOneKeyEndingIt() {
        ASSERT_TRUE(WaitFor([this] {
            return IntegerScreenWaits() &&
                   Tmux("capture-pane -p").find("Stopped") == std::string::npos;
        })) << Tmux("capture-pane -p");
        ExpectScreen(Capture(), kIntegerScreen);
        Tmux("send-keys x");
        ASSERT_TRUE(WaitFor([] { return ReadFile("result") == "7\n"; }));
    }

    // Every cell of the 81 x 26 console that the pane has room for is blank
    // yellow-on-blue except the texts given (column, row, text), and nothing
    // lies outside it; the logo rows hold something within columns 21-55 only.
    void ExpectScreen(const Screen& s,
                      const std::vector<std::tuple<int, int, std::string>>& texts) {
        std::vector<std::string> want(26, std::string(81, ' '));
        for (int row = 1; row <= 4; ++row) {
            std::string logo = RowText(s, row, 21, std::min(56, cols_));
            EXPECT_NE(logo.find_first_not_of(' '), std::string::npos) << "logo row " << row;
            want[row].replace(21, logo.size(), logo);
        }
        for (const auto& [col, row, text] : texts) want[row].replace(col, text.size(), text);
        for (int row = 0; row < rows_; ++row) {
            for (int col = 0; col < cols_; ++col) {
                const Cell& c = s[row][col];
                const bool inside = row <= 25 && col <= 80;
                const char ch = inside ? want[row][col] : ' ';
                ASSERT_EQ(c.Ch, ch) << "row " << row << " col " << col << ": \""
                                    << RowText(s, row, 0, cols_) << "\"";
                ASSERT_EQ(c.Fg, inside ? kBrightYellow : kDefault) << row << "," << col;
                ASSERT_EQ(c.Bg, inside ? kBlue : kDefault) << row << "," << col;
            }
        }
    }

    // Once the program has ended: its result, no messages, the modes and the
    // normal screen as they were, no input left over for the shell.
    void ExpectEnded(const std::string& result, const std::string& status = "0") {
        ASSERT_TRUE(WaitFor([] { return FileExists("done"); }));
        EXPECT_EQ(ReadFile("result"), result);
        EXPECT_EQ(ReadFile("status"), status + "\n");
        EXPECT_EQ(ReadFile("messages"), "");
        EXPECT_EQ(ReadFile("after"), ReadFile("before")) << "terminal modes restored";
        EXPECT_EQ(ReadFile("leftover"), "") << "input left for the shell";
        EXPECT_EQ(Show("#{alternate_on}"), "0");
        Screen normal = Capture();
        EXPECT_EQ(RowText(normal, 0, 0, 13), "BEFORE-SCREEN");
        EXPECT_EQ(normal[0][0].Bg, kDefault);
    }
    void PressKeyAndExpectResult(const std::string& key, const std::string& result) {
        Tmux("send-keys " + key);
        ExpectEnded(result + "\n");
    }

    // Closes the pane and forgets its files, for the next run in the same case
    // (on a server of its own: the old one may take a while to go).
    void EndPane() {
        Tmux("kill-server");
        started_ = false;
        ++pane_;
        for (const char* f :
             {"done", "result", "status", "messages", "before", "after", "leftover"})
            std::remove(f);
    }

    // Row `row` of the pane as plain text (UTF-8 as it stands).
    std::string PaneRow(int row) {
        const std::string text = Tmux("capture-pane -p");
        size_t start = 0;
        for (int i = 0; i < row && start != std::string::npos; ++i) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return "";
        return text.substr(start, text.find('\n', start) - start);
    }

    std::string bin_;
    std::string probe_;
    bool started_ = false;
    int pane_ = 0;
    int cols_ = 100;
    int rows_ = 30;
};

// In a pane smaller than the screen's 81 x 26 cells, its top left part shows
// and the cursor is held inside the pane.
TEST_F(ScreenExports, IntegerScreen) {
    const struct {
        int Cols, Rows;
        const char* Cursor;
    } panes[] = {{100, 30, "56,15"}, {50, 20, "49,15"}};
    for (const auto& pane : panes) {
        SCOPED_TRACE(std::to_string(pane.Cols) + " x " + std::to_string(pane.Rows));
        StartProbe("ints 7 26 -1 0 100", pane.Cols, pane.Rows);
        ASSERT_TRUE(WaitFor([this] { return WaitingForKey(); }));
        EXPECT_EQ(Show("#{alternate_on}"), "1");
        ExpectScreen(Capture(), kIntegerScreen);
        EXPECT_EQ(Show("#{cursor_x},#{cursor_y}"), pane.Cursor) << "after the last value";
        PressKeyAndExpectResult("x", "7");
        EndPane();
    }
}

TEST_F(ScreenExports, FloatScreen) {
    StartProbe("floats -2.7 0.1 -3.14159 1234.5 0");
    ASSERT_TRUE(WaitFor([this] { return WaitingForKey(); }));
    ExpectScreen(Capture(), {
                                {32, 6, " DLL DEBUGGER "},
                                {4, 9, " Number:   -3"},
                                {31, 9, " Float_1: 0.10"},
                                {31, 11, " Float_2: -3.14"},
                                {31, 13, " Float_3: 1234.50"},
                                {31, 15, " Float_4: 0.00"},
                            });
    EXPECT_EQ(Show("#{cursor_x},#{cursor_y}"), "45,15");
    // The shown number is rounded, the result truncated.
    PressKeyAndExpectResult("Enter", "-2");
}

TEST_F(ScreenExports, KeySequencesAreNoKeyAndALoneEscIsOne) {
    StartProbe("ints 7 1 2 3 4");
    ASSERT_TRUE(WaitFor([this] { return WaitingForKey(); }));
    Tmux("send-keys Up F1 Home");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(UnreadInput(), 0) << "the keys were read";
    EXPECT_FALSE(FileExists("done"));
    EXPECT_EQ(Show("#{alternate_on}"), "1") << "the screen still waits";
    EXPECT_TRUE(WaitingForKey());
    EXPECT_EQ(RowText(Capture(), 6, 32, 46), " DLL DEBUGGER ");
    PressKeyAndExpectResult("Escape", "7");
}

TEST_F(ScreenExports, ASignalGivesTheTerminalBackAndEndsTheProgram) {
    const struct {
        int Signal;
        bool ByKey;  // Ctrl-C typed, else sent to the program
    } cases[] = {{SIGINT, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.Signal));
        StartProbe("floats 1 2 3 4 5");
        ASSERT_TRUE(WaitFor([this] { return WaitingForKey(); }));
        if (c.ByKey) {
            Tmux("send-keys C-c");
        } else {
            const pid_t pid = ProgramPid();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, c.Signal), 0);
        }
        // Ended by the signal: the shell reports 128 + its number, and the
        // export never returned its result.
        ExpectEnded("", std::to_string(128 + c.Signal));
        EndPane();
    }
}

// Ctrl-Z while the screen waits: the shell gets its terminal back (normal
// screen, its modes) and the program stops; fg brings the screen back as it
// was, with the key modes, and one key ends it.
TEST_F(ScreenExports, CtrlZGivesTheTerminalBackAndFgTheScreen) {
    StartAtPrompt(probe_ + " ints 7 26 -1 0 100");
    ASSERT_TRUE(WaitFor([this] { return IntegerScreenWaits(); }));
    Tmux("send-keys C-z");
    ASSERT_TRUE(WaitFor([this] {
        return Show("#{alternate_on}") == "0" &&
               Tmux("capture-pane -p").find("Stopped") != std::string::npos;
    })) << Tmux("capture-pane -p");
    EXPECT_EQ(RowText(Capture(), 0, 0, 13), "BEFORE-SCREEN");
    EXPECT_EQ(ReadFile("result"), "") << "the program stopped, not ended";

    TypeLine("fg");
    ExpectIntegerScreenBackAndOneKeyEndingIt();
    FinishAtPrompt();
    ExpectEnded("7\n");
}

// Ctrl-Z on a job whose subshell waits for the program: the subshell stops at
// once and the shell takes the terminal while the program may still be in its
// handler. The probe holds its stop signal until the prompt shows, so that
// the handler runs after the shell has the terminal, as on a busy machine.
class HeldStop : public ScreenExports {
  protected:
    void SetUp() override {
        ScreenExports::SetUp();
        ASSERT_EQ(mkfifo("held", 0600), 0);
    }
    void StartJob(const std::string& setup, const std::string& modes = "") {
        StartSubshellAtPrompt(setup, probe_ + " --held-stop held ints 7 26 -1 0 100", modes);
        ASSERT_TRUE(WaitFor([this] { return IntegerScreenWaits(); }));
        program_ = ChildOf(ChildOf(std::atoi(Show("#{pane_pid}").c_str())));
        ASSERT_GT(program_, 0);
        Tmux("send-keys C-z");
        ASSERT_TRUE(WaitFor([this] { return AtPrompt(); })) << Tmux("capture-pane -p");
        ASSERT_NE(ProcessState(program_), 'T') << "the program has not taken the stop yet";
    }
    // Lets the program take the stop, and waits until it is stopped.
    void LetItTakeTheStop() {
        const int fd = open("held", O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "", 1), 1);
        close(fd);
        ASSERT_TRUE(WaitFor([this] { return ProcessState(program_) == 'T'; }));
    }
    pid_t program_ = 0;
};

// With tostop set, the handler's write from the background stops the program
// (SIGTTOU) before it gives the screen back, as its setting of the modes did
// before it left them to the shell; fg's SIGCONT then overtakes the stop the
// handler is about to take. That stop is not taken, or nobody would continue
// the program. (The probe takes SIGCONT on the handler's own thread, so the
// handler surely sees it.)
TEST_F(HeldStop, AStopThatFgOvertookIsNotTaken) {
    StartJob("", "tostop");
    LetItTakeTheStop();
    EXPECT_EQ(Show("#{alternate_on}"), "1") << "stopped before it gave the screen back";
    TypeLine("fg");
    ExpectIntegerScreenBackAndOneKeyEndingIt();
    ExpectEnded("7\n");
}

// The program's handler, run after the shell took the terminal, leaves the
// shell's modes alone. With SIGTTOU at its default, setting them from the
// background would stop the program instead and fg's SIGCONT interrupt the
// call, which the overtaken stop above makes harmless; so the job ignores
// SIGTTOU, as a host may, and only the handler's own check keeps the modes.
TEST_F(HeldStop, AProgramInTheBackgroundLeavesTheModesToTheShell) {
    StartJob("trap \"\" TTOU; ");
    const termios shell = PaneModes();
    LetItTakeTheStop();
    EXPECT_EQ(Show("#{alternate_on}"), "0") << "the screen given back";
    const termios now = PaneModes();
    EXPECT_EQ(now.c_lflag, shell.c_lflag) << "the shell's modes";
    EXPECT_EQ(now.c_iflag, shell.c_iflag);
    TypeLine("fg");
    ExpectIntegerScreenBackAndOneKeyEndingIt();
    ExpectEnded("7\n");
}

// With a UTF-8 locale a character's bytes are one key: its Latin-1 code, or
// 256 for one without and for a broken sequence (an overlong '/'); nothing is
// left over for the next reader.
TEST_F(ScreenExports, AUtf8CharacterIsOneKey) {
    const struct {
        const char* Bytes;  // as tmux send-keys -H takes them
        const char* Result;
    } cases[] = {{"c3 a9", "233"}, {"e2 82 ac", "256"}, {"c0 af", "256"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        Start(std::string("LANG=C.UTF-8 LC_CTYPE= LC_ALL= ") + bin_ + "console_text_probe 4 4 key");
        ASSERT_TRUE(WaitFor([this] { return WaitingForKey(); }));
        Tmux(std::string("send-keys -H ") + c.Bytes);
        ExpectEnded(std::string(c.Result) + "\n");
        EndPane();
    }
}

TEST_F(ScreenExports, LatinOneTextNeedsAUtf8Locale) {
    const struct {
        const char* Locale;
        const char* Shown;
    } cases[] = {{"C", "caf? ?"}, {"POSIX", "caf? ?"}, {"C.UTF-8", "caf\xc3\xa9 \xc3\xbf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        Start(std::string("LANG=C.UTF-8 LC_CTYPE= LC_ALL=") + c.Locale + " " + bin_ +
              "console_text_probe 4 4 \"$(printf \"caf\\351 \\377\")\"");
        ASSERT_TRUE(WaitFor([this] { return WaitingForKey(); }));
        EXPECT_EQ(PaneRow(3), std::string("   ") + c.Shown);
        PressKeyAndExpectResult("q", "113");
        EndPane();
    }
}

TEST_F(ScreenExports, WithoutATerminalNothingIsShownAndNoKeyAwaited) {
    // setsid: a new session, so the probe has no controlling terminal.
    const std::string probe = probe_;
    for (const char* args : {"ints 7 1 2 3 4", "floats 2.5 1 2 3 4"}) {
        int rc = std::system(
            ("timeout 20 setsid -w " + probe + " " + args + " < /dev/null > out 2> err").c_str());
        EXPECT_EQ(rc, 0) << args;
        EXPECT_EQ(ReadFile("out"), std::string(args[0] == 'i' ? "7" : "2") + "\n");
        EXPECT_EQ(ReadFile("err"), "");
    }
}

}  // namespace
}  // namespace tavrin::test
