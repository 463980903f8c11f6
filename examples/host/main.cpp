// A small host program that stands in for the SCADA system: it works in a
// configuration folder, runs the control scripts Scri_Ini.txt, Scri_Run.txt and
// Scri_Off.txt line by line, brings the system level up and starts a channel
// scan with requests, and prints a table of every configured channel.
//
// Usage: tavrin-host [--canopen BUS:NODE]... [folder]   (default folder: the
// current directory)
// Scri_Ini.txt and Scri_Off.txt always run; Scri_Run.txt, the scan and the
// channel table only when the system came up.
// Exit status: 0 when the system came up (failed script lines, refused or with
// an operation that failed, and a failed scan are shown and
// counted, they do not change it); 1 when the configuration
// did not load or the system did not come up (the error, its text and the file
// it concerns are shown, the run script, the scan and the channel table are
// skipped, the off script still runs); 2 for a bad option, a folder that cannot
// be entered or one that holds none of the six configuration files.
// It drives the engine through its exports only (include/tavrin.h). Each
// --canopen option puts an emulated CANopen I/O node with node id NODE on the
// virtual bus of interface "CAN<BUS>", in place of real hardware, with the
// readings of the folder's Emu_Node.txt (emulated_nodes.h; only a host built
// inside the engine's tree has them).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulated_nodes.h"
#include "tavrin.h"

namespace {

constexpr int kTextBytes = TAVRIN_TEXT_BUFFER_BYTES;
constexpr int kPollMs = 50;  // how often the host calls a waiting script
constexpr int kMaxScriptCalls = 10000;
constexpr int32_t kNotAddressed = 100;
constexpr int32_t kNoLevel = 99;
constexpr int32_t kClientTimeout = 0x10002;  // a request waited half the host time-out
constexpr int kMaxScanRequests = 60;

void SleepMs(int ms) {
    timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Output is flushed before every call into the engine that may wait, so that
// a reader of a pipe sees what happened so far.
void FlushOutput() {
    std::fflush(stdout);
}

bool IsRegularFile(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The lines of a script file after its header, to show next to the results.
// Only a regular file is read (the open of a FIFO would wait for a writer).
std::vector<std::string> ScriptLines(const char* path) {
    std::vector<std::string> lines;
    if (!IsRegularFile(path)) return lines;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The error texts of a code: the header line with the procedure, then the message.
void PrintError(int32_t code, int32_t number) {
    char header[kTextBytes] = {}, message[kTextBytes] = {};
    GetErrorStrings_D(static_cast<uint32_t>(code), number, 1, header);
    GetErrorStrings_D(static_cast<uint32_t>(code), number, 2, message);
    std::printf("        %s\n        %s\n", header, message);
}

std::string Printable(const char* text) {
    std::string s;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r')
            s += "<CR>";
        else if (*p == '\n')
            s += "<LF>";
        else if (*p == 27)
            s += "<ESC>";
        else
            s += *p;
    }
    return s;
}

// The count of the failures reported to the engine's error record, and the
// last code recorded. A script line's operation records its failure without
// returning it, so a line failed when the count changed; the record itself
// stays as it was for a repeat of the failure before, whose code is still the
// last one.
struct ErrorReports {
    uint32_t Count = 0;
    uint32_t LastCode = 0;
};

ErrorReports ReadErrorReports() {
    ErrorReports reports;
    GetErrorRecord_D(&reports.LastCode, nullptr, nullptr, nullptr, &reports.Count);
    return reports;
}

constexpr int32_t kScriptCannotOpen = 0xa6001;  // open or close of the script failed
constexpr int32_t kScriptTooLong = 0xa4801;     // also a refused host number
constexpr int kScriptMaxLines = 1000;

// Runs a script from its first line to its end line, one line per call, as a
// SCADA script calls it periodically. The engine keeps a script open until its
// end line, so a refused line does not end the run: the next call goes on with
// the next line. A line failed when the engine refused it (the call's result)
// or when its operation reported a failure to the error record, a repeat of
// the one before included. Every row is labelled with the script it came from. Returns the number of failed lines.
int RunScript(const char* path, int* errorNumber) {
    std::printf("\n== %s\n", path);
    std::vector<std::string> lines = ScriptLines(path);
    auto text = [&](int n) {
        return n >= 1 && n <= static_cast<int>(lines.size()) ? lines[n - 1] : "";
    };
    auto row = [&](int n, const char* result) {
        std::printf("  %s %3d  %-58s  %s\n", path, n, text(n).c_str(), result);
    };
    auto failedRow = [&](int n, uint32_t code) {
        char result[32];
        std::snprintf(result, sizeof result, "error %xh", static_cast<unsigned>(code));
        row(n, result);
        PrintError(static_cast<int32_t>(code), ++*errorNumber);
    };
    int last = 0, failed = 0;
    for (int calls = 0; calls < kMaxScriptCalls; ++calls) {
        char out[kTextBytes] = {};
        int32_t line = -1;
        FlushOutput();
        const ErrorReports before = ReadErrorReports();
        int32_t r = MakeNextControl_D(const_cast<char*>(path), out, &line);
        if (r == kScriptCannotOpen) {
            std::printf("  %s: cannot open or close the script (error %xh)\n", path,
                        static_cast<unsigned>(r));
            return failed + 1;
        }
        if (r != 0) {
            // Past its 1000th line the engine reads nothing more and answers this
            // code on every call (before that it is a refused host number).
            if (r == kScriptTooLong && last >= kScriptMaxLines) break;
            ++last;  // the refused line counts as read
            failedRow(last, static_cast<uint32_t>(r));
            ++failed;
        } else if (line == 0) {
            row(last + 1, "end");
            return failed;
        } else if (line != last) {
            last = line;
            const ErrorReports after = ReadErrorReports();
            if (after.Count == before.Count) {
                row(line, "ok");
            } else {
                failedRow(line, after.LastCode);
                ++failed;
            }
            if (out[0] != '\0') std::printf("        text taken: \"%s\"\n", Printable(out).c_str());
        } else {
            SleepMs(kPollMs);  // a wait is running
        }
    }
    std::printf("  %s: the script did not reach its end line\n", path);
    return failed + 1;
}

struct Reply {
    int32_t Error;
    float Value;
    uint32_t Status;
};

Reply Request(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t data) {
    Reply r{};
    FlushOutput();
    SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, &r.Value, &r.Status, &r.Error);
    return r;
}

uint32_t ScansFinished() {
    return Request(132, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 1).Status;  // SystInfo 1
}

bool ShowRequest(const char* what, const Reply& r, int* errorNumber) {
    if (r.Error == 0) {
        std::printf("  %-40s  ok (status %u)\n", what, r.Status);
        return true;
    }
    std::printf("  %-40s  error %xh\n", what, static_cast<unsigned>(r.Error));
    PrintError(r.Error, ++*errorNumber);
    return false;
}

// The files the engine loads the configuration from; the first six are the
// configuration files, in the order of their open failures' action codes.
enum FileBit : unsigned {
    kSyst = 1u << 0,
    kHost = 1u << 1,
    kNode = 1u << 2,
    kUnit = 1u << 3,
    kLimi = 1u << 4,
    kChan = 1u << 5,
    kErrorHistory = 1u << 6,
    kScanHistory = 1u << 7,
    kGroups = 1u << 8,
};
constexpr const char* kFileNames[] = {
    "Cnf_Syst.txt", "Cnf_Host.txt", "Cnf_Node.txt",
    "Cnf_Unit.txt", "Cnf_Limi.txt", "Cnf_Chan.txt",
    "Hst_Eror.dat", "Hst_Scan.dat", "Group_m1.txt to Group_m4.txt"};
constexpr int kConfigFiles = 6;

// The file an error code of the configuration loading concerns, by the code's
// procedure (bits 12-19, a multiple of 4) and action (bits 8-13). The open
// failures of the host initialisation carry their file in the action; a group
// file's is 1f01h. A content failure carries only the bound a line broke, so
// it names every file that checks that bound.
struct CodeFiles {
    uint32_t Procedure;
    uint32_t Action;
    bool CannotOpen;  // the file could not be opened, else a line of it was refused
    unsigned Files;   // FileBit
};
constexpr CodeFiles kCodeFiles[] = {
    {0x10, 0x20, true, kSyst},
    {0x10, 0x21, true, kHost},
    {0x10, 0x22, true, kNode},
    {0x10, 0x23, true, kUnit},
    {0x10, 0x24, true, kLimi},
    {0x10, 0x25, true, kChan},
    {0x10, 0x26, true, kErrorHistory},
    {0x10, 0x1e, true, kScanHistory},
    {0x00, 0x1f, true, kGroups},
    {0x10, 0x00, false, kChan},  // a channel without a place in its unit
    {0x10, 0x01, false, kUnit | kChan},
    {0x10, 0x02, false, kChan},
    {0x10, 0x03, false, kChan},
    {0x10, 0x04, false, kSyst | kChan},
    {0x10, 0x05, false, kSyst | kUnit | kChan},
    {0x10, 0x06, false, kSyst | kUnit | kChan},
    {0x10, 0x07, false, kSyst | kNode | kUnit | kChan},
    {0x10, 0x08, false, kSyst | kHost | kNode | kUnit | kChan},
    {0x10, 0x09, false, kSyst},
    {0xac, 0x2b, false, kChan},  // a channel line without its "!" word
};

const CodeFiles* FilesOfCode(int32_t code) {
    const uint32_t c = static_cast<uint32_t>(code);
    if ((c & 3) != 1 || (c >> 20) != 0 || (c & 0xfc) != 0) return nullptr;  // engine errors only
    for (const CodeFiles& row : kCodeFiles) {
        if (((c >> 12) & 0xfc) == row.Procedure && ((c >> 8) & 0x3f) == row.Action) return &row;
    }
    return nullptr;
}

// "A", "A or B", "A, B or C".
std::string FileList(unsigned files) {
    std::vector<const char*> names;
    for (int i = 0; i < static_cast<int>(std::size(kFileNames)); ++i) {
        if ((files & (1u << i)) != 0) names.push_back(kFileNames[i]);
    }
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

// Names the file a failed request's code concerns; false when the code is not
// one of the configuration loading.
bool ShowFileOfCode(int32_t code) {
    const CodeFiles* row = FilesOfCode(code);
    if (row == nullptr) return false;
    const bool several = (row->Files & (row->Files - 1)) != 0;
    std::printf("        file: %s (%s)\n", FileList(row->Files).c_str(),
                row->CannotOpen ? "missing, unreadable or not a regular file"
                : several       ? "a line the engine refused, in one of them"
                                : "a line the engine refused");
    return true;
}

// Whether anything (a file, a link, a FIFO) is in the place of one of the six
// configuration files.
bool HasConfigFile() {
    for (int i = 0; i < kConfigFiles; ++i) {
        struct stat st {};
        if (::lstat(kFileNames[i], &st) == 0) return true;
    }
    return false;
}

const char* ClassName(uint32_t status) {
    static const char* const kNames[] = {"ok", "ALARM", "warning", "not measured"};
    return kNames[status & 3];
}

void PrintChannel(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, float value,
                  uint32_t status) {
    std::printf("   %d  %d  %d %2d %2d  %10.2f  %08xh  %s\n", h, n, p, u, c, value, status,
                ClassName(status));
}

// Every configured channel: node 0 from the scan dump of the last ReadAll
// (ScanChan), the other nodes, which the dump does not hold, by ReadStat and
// ReadData.
void PrintChannelTable() {
    std::printf("\n== Channels\n  Hs Nd Pr Un Ch       value     status  class\n");
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t u = 0; u < 16; ++u) {
            for (int32_t c = 0; c < 66; ++c) {
                Reply r = Request(164, 0, 0, p, u, c, 0);  // ScanChan
                if ((r.Status & 0x0C) != 0) PrintChannel(0, 0, p, u, c, r.Value, r.Status);
            }
        }
    }
    for (int32_t n = 1; n < 3; ++n) {
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t c = 0; c < 66; ++c) {
                Reply st = Request(44, 0, n, p, 0, c, 0);  // ReadStat
                if (st.Error != 0 || (st.Status & 0x0C) == 0) continue;
                Reply v = Request(60, 0, n, p, 0, c, 0);  // ReadData
                PrintChannel(0, n, p, 0, c, v.Value, st.Status);
            }
        }
    }
}

// One scan of the periodic channels through requests, the snapshot and the
// limit class counts. Returns the number of refused requests.
int ScanChannels(bool emulated, int* errorNumber) {
    int failed = 0;
    // A request waits at most half the host time-out; a scan cycle that takes
    // longer (a CANopen node sends one channel per SYNC frame) goes on with the
    // next SystStat 76 request, until it has ended.
    std::printf("\n== Requests\n");
    if (emulated)
        std::printf(
            "  (the scan of the CANopen nodes takes about 7 s: one channel a SYNC frame)\n");
    const uint32_t scansBefore = ScansFinished();
    Reply scan{};
    int scanRequests = 0;
    do {
        scan = Request(128, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 76);
        ++scanRequests;
    } while (scan.Error == kClientTimeout && scanRequests < kMaxScanRequests &&
             ScansFinished() == scansBefore);
    if (!ShowRequest("SystStat 76 (one scan of periodic channels)", scan, errorNumber)) ++failed;
    if (scanRequests > 1)
        std::printf("  %-40s  %d\n", "SystStat 76 requests until its end", scanRequests);
    Reply info = Request(132, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 1);
    std::printf("  %-40s  %u\n", "scans finished (SystInfo 1)", info.Status);
    PrintEmulatedNodes();
    Reply all =
        Request(144, kNotAddressed, kNotAddressed, kNotAddressed, kNotAddressed, kNotAddressed, 0);
    if (!ShowRequest("ReadAll (snapshot, scan history record)", all, errorNumber)) ++failed;
    std::printf("  channels ok %u, warning %u, alarm %u, not measured %u (SystInfo 20-23)\n",
                Request(132, 0, 0, 0, 0, 0, 20).Status, Request(132, 0, 0, 0, 0, 0, 21).Status,
                Request(132, 0, 0, 0, 0, 0, 22).Status, Request(132, 0, 0, 0, 0, 0, 23).Status);
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = ".";
    for (int i = 1; i < argc; ++i) {
        int bus = 0, id = 0;
        if (std::strcmp(argv[i], "--canopen") == 0 && i + 1 < argc &&
            std::sscanf(argv[i + 1], "%d:%d", &bus, &id) == 2 && AddEmulatedNode(bus, id)) {
            ++i;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: tavrin-host [--canopen BUS:NODE]... [folder]\n%s",
                         EmulatedNodesAvailable()
                             ? "  BUS 0-3 (interface CAN<BUS>), NODE 1-127\n"
                             : "  (this host has no emulated nodes: build it inside the engine's "
                               "tree for --canopen)\n");
            return 2;
        } else {
            folder = argv[i];
        }
    }
    const bool emulated = EmulatedNodeCount() > 0;
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "tavrin-host: cannot enter %s\n", folder);
        return 2;
    }
    if (!HasConfigFile()) {
        std::fprintf(stderr, "tavrin-host: %s holds none of the configuration files %s\n", folder,
                     FileList((1u << kConfigFiles) - 1).c_str());
        return 2;
    }
    std::printf("Tavrin example host, configuration in %s\n", folder);
    if (emulated) {
        LoadEmulatedReadings("Emu_Node.txt");
        std::printf("Emulated CANopen I/O nodes on the virtual CAN bus:\n");
        PrintEmulatedNodes();
    }
    int errorNumber = 0, failed = 0;

    failed += RunScript("Scri_Ini.txt", &errorNumber);

    // The scripts work on the devices directly; the system level, which the
    // channel scan needs, comes from a SystStat request (it loads the
    // configuration again and brings nodes and units up).
    std::printf("\n== Requests\n");
    if (emulated) std::printf("  (each CANopen node's start-up pauses about 5 s)\n");
    const Reply up = Request(128, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 8);
    bool cameUp = ShowRequest("SystStat 8 (nodes and units up)", up, &errorNumber);
    bool loaded = true;
    if (!cameUp) {
        ++failed;
        loaded = !ShowFileOfCode(up.Error);
    } else if ((up.Status & 0x0C) != 8) {
        std::printf("  the system level is %u, not 8\n", up.Status & 0x0C);
        cameUp = false;
        ++failed;
    }

    // The run script works on a system that is up: on a broken one it would
    // only wait out its pauses.
    if (cameUp) {
        failed += RunScript("Scri_Run.txt", &errorNumber);
        PrintEmulatedNodes();
        failed += ScanChannels(emulated, &errorNumber);
        PrintChannelTable();
    } else {
        std::printf("\n%s: no run script, no scan and no channel table.\n",
                    loaded ? "The system did not come up" : "The configuration did not load");
    }

    failed += RunScript("Scri_Off.txt", &errorNumber);
    std::printf("\n== Requests\n");
    if (!ShowRequest("SystStat 0 (system closed)",
                     Request(128, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 0), &errorNumber))
        ++failed;
    PrintEmulatedNodes();

    std::printf(
        "\nScript lines and requests refused: %d. Error texts asked for are kept in "
        "%s/Hst_Eror.dat,\nthe scan history in %s/Hst_Scan.dat.\n",
        failed, folder, folder);
    return cameUp ? 0 : 1;
}
