/*
 * Builds the configuration and group files of a test system. The public fields and the chaining
 * builders collect nodes, units, channels, limit sets and group members. Each *Text method renders
 * one file as a "Label ..." header followed by one record per item, and Write passes each text to
 * WriteTextFile under its fixed file name.
 */
#include "tests/support/config_writer.h"

#include <cstdio>
#include <sstream>

#include "tests/support/text_file.h"

namespace tavrin::test {

namespace {

// Lower-case hex with no prefix, so 0x44 is written as "44".
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// Enough digits that the loader reads back the same float.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// Pads to two digits, so unit 3 gives "03" in the default channel name.
std::string TwoDigits(int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Closes the host, node, unit and group files. The channel file closes with its own line that
// holds the "!" word, and the system and limit files have no closing line.
const char* const kEndLine = "End 99 99 99 99 99\n";

}  // namespace

ConfigWriter& ConfigWriter::Node(const NodeConfig& node) {
    Nodes.push_back(node);
    return *this;
}

// Returns a copy, so later changes to the returned value do not reach Units.
UnitConfig ConfigWriter::Unit(const UnitConfig& unit) {
    Units.push_back(unit);
    return unit;
}

ConfigWriter& ConfigWriter::Chan(const ChanConfig& chan) {
    Channels.push_back(chan);
    return *this;
}

// Node, port, unit and channel come from `unit` and the count, whatever `like` holds; first 0 and
// count 8 add channels 0-7.
ConfigWriter& ConfigWriter::Chans(const UnitConfig& unit, int32_t first, int32_t count,
                                  const ChanConfig& like) {
    for (int32_t c = first; c < first + count; ++c) {
        ChanConfig chan = like;
        chan.Node = unit.Node;
        chan.Port = unit.Port;
        chan.Unit = unit.Unit;
        chan.Chan = c;
        Channels.push_back(chan);
    }
    return *this;
}

ConfigWriter& ConfigWriter::Limit(int set, float lowAlarm, float lowWarning, float nominal,
                                  float highWarning, float highAlarm) {
    // `set` must be 1-16 to index the array: set 1 fills Limits[0] and is named "Set1".
    LimitConfig& l = Limits[set - 1];
    l.Name = "Set" + std::to_string(set);
    // Values[0] is the spare column, and it is always written as 0.
    l.Values[0] = 0.0f;
    l.Values[1] = lowAlarm;
    l.Values[2] = lowWarning;
    l.Values[3] = nominal;
    l.Values[4] = highWarning;
    l.Values[5] = highAlarm;
    return *this;
}

ConfigWriter& ConfigWriter::GroupMember(int group, const GroupMemberConfig& member) {
    // `group` must be 0-3; Write puts group g in Group_m<g+1>.txt.
    Groups[group].push_back(member);
    return *this;
}

std::string ConfigWriter::SystText() const {
    const SystConfig& s = Syst;
    std::ostringstream o;
    o << "Label HostMAX NodeMAX PortMAX UnitMAX ChanMAX - - - - - LimiMAX PcNodeMAX PcPortMAX"
         " - - - HistScan HistError\n";
    // The columns left unnamed in the header are written as 0, so each value lines up under its
    // label.
    o << "System " << s.HostMAX << ' ' << s.NodeMAX << ' ' << s.PortMAX << ' ' << s.UnitMAX << ' '
      << s.ChanMAX << " 0 0 0 0 0 " << s.LimiMAX << ' ' << s.PcNodeMAX << ' ' << s.PcPortMAX
      << " 0 0 0 " << s.HistScanMax << ' ' << s.HistErrorMax << '\n';
    return o.str();
}

std::string ConfigWriter::HostText() const {
    const HostConfig& h = Host;
    std::ostringstream o;
    o << "Label Host - - - - - WriteTmo ReadTmo SimDelay TimeoutSec Param Simulate\n";
    o << "Host 0 - - - 0 0 " << h.WriteTimeout << ' ' << h.ReadTimeout << ' ' << h.SimDelay << ' '
      << h.TimeoutSec << ' ' << h.HostParam << ' ' << h.Simulate << '\n';
    o << kEndLine;
    return o.str();
}

std::string ConfigWriter::NodeText() const {
    std::ostringstream o;
    o << "Label Host Node Manf Prod Iden Nsts Port0 Psts0 Baud0 Port1 Psts1 Baud1\n";
    for (const NodeConfig& n : Nodes) {
        // Node statuses are written in hex, and the unused fields are written as 0.
        o << "Node 0 " << n.Node << ' ' << n.Manf << ' ' << n.Prod << " 0 " << Hex(n.Nsts);
        for (const PortConfig* p : {&n.Port0, &n.Port1}) {
            o << ' ' << p->Name << ' ' << Hex(p->Psts) << ' ' << p->Baud;
        }
        // Each node line ends with two more ports that are always written as unconfigured.
        o << " CAN2 0 0 CAN3 0 0\n";
    }
    o << kEndLine;
    return o.str();
}

std::string ConfigWriter::UnitText() const {
    std::ostringstream o;
    o << "Label Host Node Port Unit Manf Prod Iden Usts ChanBytes FragBytes Period FullScale\n";
    for (const UnitConfig& u : Units) {
        o << "Unit 0 " << u.Node << ' ' << u.Port << ' ' << u.Unit << ' ' << u.Manf << ' ' << u.Prod
          << ' ' << Hex(u.Iden) << ' ' << Hex(u.Usts) << ' ' << u.ChanBytes << ' ' << u.FragBytes
          << ' ' << u.Period << ' ' << u.FullScale << '\n';
    }
    o << kEndLine;
    return o.str();
}

std::string ConfigWriter::ChanText() const {
    std::ostringstream o;
    o << "Label Names ! Host Node Port Unit Chan Csts C D E F G H Formula Limit RefChan\n";
    for (const ChanConfig& c : Channels) {
        o << "Chan";
        // The default name gives five words, for example "Hs0 Nd0 Pr0 Un03 Ch07".
        if (c.Name.empty()) {
            o << " Hs0 Nd" << c.Node << " Pr" << c.Port << " Un" << TwoDigits(c.Unit) << " Ch"
              << TwoDigits(c.Chan);
        }
        for (const std::string& word : c.Name) o << ' ' << word;
        o << " ! 0 " << c.Node << ' ' << c.Port << ' ' << c.Unit << ' ' << c.Chan << ' '
          << Hex(c.Csts);
        for (float v : {c.C, c.D, c.E, c.F, c.G, c.H}) o << ' ' << Num(v);
        o << ' ' << c.Formula << ' ' << c.LimitNo << ' ' << c.RefChan << '\n';
    }
    o << "End ! 99 99 99 99 99\n";
    return o.str();
}

std::string ConfigWriter::LimitText() const {
    std::ostringstream o;
    o << "Label Name Spare LowAlarm LowWarning Nominal HighWarning HighAlarm\n";
    // All 16 sets are written; untouched sets keep the name "None" and zero values.
    for (const LimitConfig& l : Limits) {
        o << "Limit " << l.Name;
        for (float v : l.Values) o << ' ' << Num(v);
        o << '\n';
    }
    return o.str();
}

std::string ConfigWriter::GroupText(int group) const {
    std::ostringstream o;
    o << "Label Host Node Port Unit Chan Member Kind\n";
    for (const GroupMemberConfig& m : Groups[group]) {
        o << "Member 0 " << m.Node << ' ' << m.Port << ' ' << m.Unit << ' ' << m.Chan << ' '
          << m.Member << ' ' << m.Kind << '\n';
    }
    o << kEndLine;
    return o.str();
}

void ConfigWriter::Write(bool crLf) const {
    WriteTextFile("Cnf_Syst.txt", SystText(), crLf);
    WriteTextFile("Cnf_Host.txt", HostText(), crLf);
    WriteTextFile("Cnf_Node.txt", NodeText(), crLf);
    WriteTextFile("Cnf_Unit.txt", UnitText(), crLf);
    WriteTextFile("Cnf_Chan.txt", ChanText(), crLf);
    WriteTextFile("Cnf_Limi.txt", LimitText(), crLf);
    // Groups 0-3 become Group_m1.txt to Group_m4.txt.
    for (int g = 0; g < 4; ++g) {
        WriteTextFile("Group_m" + std::to_string(g + 1) + ".txt", GroupText(g), crLf);
    }
}

}  // namespace tavrin::test
