/*
 * Loads the configuration files into the engine's tables: the system maxima, then host, node,
 * unit, limit-set and channel lines. The host, node and unit files share ReadList, which skips the
 * header, walks lines up to host word 99, bounds the line count and records each failure at the
 * line's address through Fail; the system, limit and channel files are walked by hand. Each line's
 * levels pass FirstBadLevel before any table is written. Channel lines find their slot from the
 * ChanBytes and FragBytes that ReadUnitFile stored, so a unit whose ChanBytes is still 0 fails
 * every channel line.
 */
#include "engine/model/config_files.h"

#include "engine/errors/error_history.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/model/config_reader.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"

namespace tavrin {

const CnfFileNamesRec CnfFileNames = {
    "Cnf_Syst.txt",
    "Cnf_Host.txt",
    "Cnf_Node.txt",
    "Cnf_Unit.txt",
    "Cnf_Chan.txt",
    "Cnf_Limi.txt",
    {"Group_m1.txt", "Group_m2.txt", "Group_m3.txt", "Group_m4.txt", "Group_m5.txt", "Group_m6.txt",
     "Group_m7.txt", "Group_m8.txt"},
    "Scri_Ini.txt",
    "Scri_Run.txt",
    "Scri_Off.txt",
    "Conf_dac.txt",
    "Hst_Scan.dat",
    "Hst_Eror.dat",
};

namespace {

// The address of a file line, 99 in the levels it does not give.
struct LineAddress {
    // A default address is 99 in every level, so a failure raised before any address is read (no
    // "!" mark, or a file that ends before its first line) is recorded as 99.99.99.99.99.
    int32_t Hs = kListEnd, Nd = kListEnd, Pr = kListEnd, Un = kListEnd, Ch = kListEnd;
};

// Records the code and returns it as an int, so a loader can report and stop in one statement.
int Fail(ErrorCode code, const LineAddress& at) {
    SetDCSerror(code, at.Hs, at.Nd, at.Pr, at.Un, at.Ch);
    return static_cast<int>(code);
}

// The host level is not tested here because ReadChanFile has already returned on a host 99 line.
bool SkipsLine(const LineAddress& at) {
    return at.Nd == kListEnd || at.Pr == kListEnd || at.Un == kListEnd || at.Ch == kListEnd;
}

// Walks a list file (host word 1) up to its 99 line: at most `maxLines` lines,
// skipped lines included. A file that ends before its 99 line fails with
// `limitCode` at the last line's address. `readAddress` gives a line's
// address, `loadLine` checks and stores the line and returns 0 or a code,
// which is recorded at the line's address.
template <typename ReadAddress, typename LoadLine>
int ReadList(const char* name, ErrorCode openCode, int32_t maxLines, ErrorCode limitCode,
             ReadAddress readAddress, LoadLine loadLine) {
    ConfigFile file(name);
    if (!file.IsOpen()) return static_cast<int>(openCode);
    // The header line is dropped without being checked.
    file.SkipLine();
    ConfigWords words;
    LineAddress last;
    for (int32_t lines = 1;; ++lines) {
        // A file that ends before its 99 line fails at the last line read, or at all 99 when no
        // line was read.
        if (!file.Next(&words)) return Fail(limitCode, last);
        LineAddress at = readAddress(words);
        // The 99 line ends the list before the count check, so it may sit just past maxLines. With
        // maxLines 1, a second line of 99 returns 0, but any other second line fails with
        // limitCode.
        if (at.Hs == kListEnd) return 0;
        last = at;
        if (lines > maxLines) return Fail(limitCode, at);
        // A line is checked and stored by loadLine; a nonzero code stops the walk and is recorded
        // at that line's address.
        if (ErrorCode code = loadLine(words, at)) return Fail(code, at);
    }
}

// ChanBytes outside 1-8 is stored as 0, so the unit's channels have no place
// (0x..201) instead of places past the end of a fragment.
uint8_t ChanBytesOf(int32_t v) {
    return v >= 1 && v <= 8 ? static_cast<uint8_t>(v) : 0;
}
// Clamped instead of cleared: 12 is stored as 8 and -3 as 0.
uint8_t FragBytesOf(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 8 ? 8 : v);
}

}  // namespace

// Levels are tested in the order given, so the first failing level's code wins. For example, (Hs
// 0, limit 1), (Nd 3, limit 3) gives the node code.
ErrorCode FirstBadLevel(std::initializer_list<LevelCheck> checks) {
    for (const LevelCheck& c : checks) {
        if (c.Value != kListEnd && (c.Value < 0 || c.Value >= c.Limit)) return c.Code;
    }
    return 0;
}

int ReadSystFile() {
    ConfigFile file(CnfFileNames.Syst);
    if (!file.IsOpen()) return static_cast<int>(ErrSystFileOpen);
    file.SkipLine();
    ConfigWords w;
    file.Next(&w);  // a missing line reads as zeros

    // Each bounded word belongs to an address level (host 0 ... channel 4; 5
    // for LimiMAX). A failure is recorded with the maxima accepted so far in
    // the higher levels, the offending value at its own level and 99 below.
    struct Bound {
        int Word;
        int32_t SystMaxRec::*Field;
        int32_t Max;
        bool Clamp;
        ErrorCode Code;
        int Level;
    };
    // The order matters, because the first failure stops the read and the later bounds stay unset.
    // The PC node and port maxima reuse the node and port levels.
    static constexpr Bound kBounds[] = {
        {1, &SystMaxRec::HostMAX, 1, true, ErrHostMax, 0},
        {2, &SystMaxRec::NodeMAX, 1, true, ErrNodeMax, 1},
        {3, &SystMaxRec::PortMAX, 2, true, ErrPortMax, 2},
        {4, &SystMaxRec::UnitMAX, 16, true, ErrUnitMax, 3},
        {5, &SystMaxRec::ChanMAX, 66, true, ErrChanMax, 4},
        {11, &SystMaxRec::LimiMAX, 16, false, ErrLimiMax, 5},
        {12, &SystMaxRec::PcNodeMAX, 2, true, ErrNodeMax, 1},
        {13, &SystMaxRec::PcPortMAX, 2, true, ErrPortMax, 2},
    };
    // Maxima accepted so far at each level, 99 until one is accepted. PcNodeMAX replaces NodeMAX's
    // entry when it passes.
    int32_t accepted[5] = {kListEnd, kListEnd, kListEnd, kListEnd, kListEnd};
    for (const Bound& b : kBounds) {
        int32_t v = w.Decimal(b.Word);
        if (v <= b.Max) {
            SystMax.*b.Field = v;
            // LimiMAX (level 5) has no place in an address.
            if (b.Level < 5) accepted[b.Level] = v;
            continue;
        }
        // An over-limit value is stored before failing, clamped to Max or, for LimiMAX, as read.
        SystMax.*b.Field = b.Clamp ? b.Max : v;
        LineAddress at;
        int32_t* levels[5] = {&at.Hs, &at.Nd, &at.Pr, &at.Un, &at.Ch};
        // For example, HostMAX 1, NodeMAX 1 and PortMAX 5 are recorded as 1.1.5.99.99. A failing
        // PcPortMAX of 3 is recorded with PcNodeMAX in the node level. A LimiMAX failure fills all
        // five levels from accepted and carries no offending value.
        for (int level = 0; level < 5 && level <= b.Level; ++level) {
            *levels[level] = level == b.Level ? v : accepted[level];
        }
        return Fail(b.Code, at);
    }
    // The history limits are read unchecked, and only once every bound has passed.
    HistScanMax = w.Decimal(17);
    HistErrorMax = w.Decimal(18);
    return 0;
}

int ReadHostFile() {
    return ReadList(
        CnfFileNames.Host, ErrHostFileOpen, 1, ErrHostMax,
        [](const ConfigWords& w) {
            LineAddress at;
            at.Hs = w.DecimalUnquoted(1);
            return at;
        },
        [](const ConfigWords& w, const LineAddress& at) -> ErrorCode {
            // The host word must be 0; FlagSimulate, once set, is not cleared here.
            if (ErrorCode code = FirstBadLevel({{at.Hs, 1, ErrHostMax}})) return code;
            HostTab.WriteTimeout = w.Decimal(7);
            HostTab.ReadTimeout = w.Decimal(8);
            HostTab.SimDelay = w.Decimal(9);
            HostTab.TimeoutSec = w.Decimal(10);
            HostTab.HostParam = w.Decimal(11);
            HostTab.Simulate = w.Decimal(12);
            if (HostTab.Simulate > 0) SystemFlags |= FlagSimulate;
            return 0;
        });
}

int ReadNodeFile() {
    return ReadList(
        CnfFileNames.Node, ErrNodeFileOpen, kNodeCount, ErrNodeMax,
        [](const ConfigWords& w) {
            LineAddress at;
            at.Hs = w.DecimalUnquoted(1);
            at.Nd = w.Decimal(2);
            return at;
        },
        [](const ConfigWords& w, const LineAddress& at) -> ErrorCode {
            if (ErrorCode code = FirstBadLevel({{at.Hs, 1, ErrHostMax}, {at.Nd, 3, ErrNodeMax}})) {
                return code;
            }
            // A node of 99 skips the line after the host check.
            if (at.Nd == kListEnd) return 0;
            NodeRec& node = NodeTab[at.Nd];
            w.TextUnquoted(3, node.Manf, sizeof node.Manf);
            w.TextUnquoted(4, node.Prod, sizeof node.Prod);
            node.Nsts = w.HexUnquoted(6);
            // Port p takes words 7+3p to 9+3p; PortIndexOf(0, nd, p) is 2nd+p, so node 2 port 1
            // fills PortTab[5].
            for (int p = 0; p < 2; ++p) {
                PortRec& port = PortTab[PortIndexOf(0, at.Nd, p)];
                w.TextUnquoted(7 + 3 * p, port.Name, sizeof port.Name);
                port.Open = 0;
                node.Psts[p] = w.HexUnquoted(8 + 3 * p);
                node.PortBaud[p] = w.Decimal(9 + 3 * p);
            }
            return 0;
        });
}

int ReadUnitFile(uint64_t* configured) {
    // Cleared first, so the mask is 0 even when the file fails to open.
    if (configured != nullptr) *configured = 0;
    return ReadList(
        CnfFileNames.Unit, ErrUnitFileOpen, kUnitCount, ErrUnitMax,
        [](const ConfigWords& w) {
            LineAddress at;
            at.Hs = w.DecimalUnquoted(1);
            at.Nd = w.Decimal(2);
            at.Pr = w.Decimal(3);
            at.Un = w.Decimal(4);
            return at;
        },
        [configured](const ConfigWords& w, const LineAddress& at) -> ErrorCode {
            if (ErrorCode code = FirstBadLevel({{at.Hs, 1, ErrHostMax},
                                                {at.Nd, 3, ErrNodeMax},
                                                {at.Pr, 2, ErrPortMax},
                                                {at.Un, UnitLimitOf(at.Nd), ErrUnitMax}})) {
                return code;
            }
            if (at.Nd == kListEnd || at.Pr == kListEnd || at.Un == kListEnd) return 0;
            int32_t node = 0, index = 0;
            // Node 0 maps to record 16·port+unit (port 1 unit 3 gives 19). Nodes 1 and 2 map to
            // 30+2·node+port whatever the unit word, so their unit lines share one record.
            // GetUnitIndex has already recorded its own code; ReadList records this one as well.
            if (GetUnitIndex(at.Hs, at.Nd, at.Pr, at.Un, &node, &index) != 0) {
                return ErrStructure | ProcField(ProcInitDCShost);
            }
            UnitRec& unit = UnitTab[index];
            w.TextUnquoted(5, unit.Manf, sizeof unit.Manf);
            w.TextUnquoted(6, unit.Prod, sizeof unit.Prod);
            unit.Iden = w.HexUnquoted(7);
            unit.Usts = w.HexUnquoted(8);
            unit.ChanBytes = ChanBytesOf(w.DecimalUnquoted(9));
            unit.FragBytes = FragBytesOf(w.DecimalUnquoted(10));
            unit.FragLen = unit.FragBytes;
            unit.Period = w.Decimal(11);
            unit.FullScale = w.DecimalUnquoted(12);
            // The bit is the unit record index, so a second line on the same record sets no new
            // bit.
            if (configured != nullptr) *configured |= uint64_t{1} << index;
            return 0;
        });
}

int ReadLimitFile() {
    ConfigFile file(CnfFileNames.Limi);
    if (!file.IsOpen()) return static_cast<int>(ErrLimitFileOpen);
    file.SkipLine();
    ConfigWords w;
    // Sets the file does not reach keep their values.
    for (int set = 1; set < kLimitSets && file.Next(&w); ++set) {
        if (w.Is(1, "None")) continue;
        for (int v = 0; v < kLimitValues; ++v) {
            LimitTable[set][v] = static_cast<float>(w.Float(2 + v));
        }
    }
    return 0;
}

int ReadChanFile() {
    ConfigFile file(CnfFileNames.Chan);
    if (!file.IsOpen()) return static_cast<int>(ErrChanFileOpen);
    file.SkipLine();
    ConfigWords w;
    int watched = 0;
    // A file without its 99 line ends at its last line.
    while (file.Next(&w)) {
        int k = 0;
        while (k < 7 && !w.Is(k, "!")) ++k;
        if (k == 7) return Fail(ErrNoChanMark, LineAddress{});
        LineAddress at{w.DecimalUnquoted(k + 1), w.Decimal(k + 2), w.Decimal(k + 3),
                       w.Decimal(k + 4), w.Decimal(k + 5)};
        if (at.Hs == kListEnd) return 0;
        // A negative channel is left to the place walk, which refuses it (0x10001).
        ErrorCode code = FirstBadLevel({{at.Hs, 1, ErrHostMax},
                                        {at.Nd, 3, ErrNodeMax},
                                        {at.Pr, 2, ErrPortMax},
                                        {at.Un, UnitLimitOf(at.Nd), ErrUnitMax}});
        // The channel is bounded only when the higher levels passed; 99 still passes.
        if (code == 0 && at.Ch != kListEnd && at.Ch >= kChanCount) code = ErrChanMax;
        if (code != 0) return Fail(code, at);
        if (SkipsLine(at)) continue;

        int32_t node = 0, index = 0, frag = 0, pos = 0;
        code = static_cast<ErrorCode>(GetUnitIndex(at.Hs, at.Nd, at.Pr, at.Un, &node, &index));
        if (code == 0) code = static_cast<ErrorCode>(GetChanFragment(index, at.Ch, &frag, &pos));
        // GetChanFragment records nothing, so the code is recorded here with InitDCShost's
        // procedure field. For example, ChanBytes 2 and FragBytes 8 give 4 channels per fragment,
        // so channel 10 lands in fragment 2 at position 2.
        if (code != 0) return Fail(code | ProcField(ProcInitDCShost), at);

        UnitRec& unit = UnitTab[index];
        unit.Csts[frag][pos] = w.HexUnquoted(k + 6);
        float* cal[] = {&unit.CalC[frag][pos], &unit.CalD[frag][pos], &unit.CalE[frag][pos],
                        &unit.CalF[frag][pos], &unit.CalG[frag][pos], &unit.CalH[frag][pos]};
        for (int c = 0; c < 6; ++c) *cal[c] = static_cast<float>(w.FloatUnquoted(k + 7 + c));
        unit.Formula[frag][pos] = static_cast<uint8_t>(w.Decimal(k + 13));
        unit.LimitNo[frag][pos] = static_cast<uint8_t>(w.Decimal(k + 14));
        unit.RefChan[frag][pos] = static_cast<uint8_t>(w.Decimal(k + 15));

        // Event channels enter the watch list in file order; once kWatchCount are taken, later
        // ones are loaded but not watched.
        if ((unit.Csts[frag][pos] & kReadModeMask) == kReadEvent && watched < kWatchCount) {
            WatchEntry& e = EventWatchTable[watched++];
            e.Hs = static_cast<uint8_t>(at.Hs);
            e.Nd = static_cast<uint8_t>(at.Nd);
            e.Pr = static_cast<uint8_t>(at.Pr);
            e.Un = static_cast<uint8_t>(at.Un);
            e.Ch = static_cast<uint8_t>(at.Ch);
            e.Mode = 128;
        }
    }
    return 0;
}

}  // namespace tavrin
