// Writes a whole fixture system (the six configuration files and the four
// group files) into the working directory from a few lines of C++:
//
//     ConfigWriter cfg;
//     cfg.Host.Simulate = 1;
//     cfg.Node({.Node = 0});                                      // "NatInstr", CAN0 / CAN1
//     auto unit = cfg.Unit({.Port = 0, .Unit = 3, .Manf = "Trunvalex", .Prod = "XIO-A"});
//     cfg.Chans(unit, 0, 8, {.Csts = 0x44, .Formula = 11, .LimitNo = 1});
//     cfg.Limit(1, 10, 20, 30, 40, 50);
//     cfg.Write();                                                // or cfg.Write(true) for CR LF
//
// Every field has the value a plain configured item needs; the files come out
// in the exact layout the loader reads (Cnf_Syst.txt ... Cnf_Limi.txt, Group_m1-4.txt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

struct SystConfig {
    int32_t HostMAX = 1, NodeMAX = 1, PortMAX = 2, UnitMAX = 16, ChanMAX = 66, LimiMAX = 16;
    int32_t PcNodeMAX = 2, PcPortMAX = 2;
    int32_t HistScanMax = 0, HistErrorMax = 0;
};

// The CAN write and read time-outs differ, so that a wait with the wrong one shows.
struct HostConfig {
    int32_t WriteTimeout = 150, ReadTimeout = 100, SimDelay = 10, TimeoutSec = 5;
    int32_t HostParam = 0, Simulate = 0;
};

struct PortConfig {
    std::string Name = {};
    uint32_t Psts = 0x4;  // configured
    int32_t Baud = 125000;
};

struct NodeConfig {
    int32_t Node = 0;
    std::string Manf = "NatInstr";
    std::string Prod = "PCI-CAN";
    uint32_t Nsts = 0x4;  // configured
    PortConfig Port0{"CAN0"};
    PortConfig Port1{"CAN1"};
};

struct UnitConfig {
    int32_t Node = 0, Port = 0, Unit = 0;
    std::string Manf = "Trunvalex";
    std::string Prod = "XIO-A";
    uint32_t Iden = 0;
    uint32_t Usts = 0x44;  // configured, periodic
    int32_t ChanBytes = 1, FragBytes = 8, Period = 0, FullScale = 5000;
};

struct ChanConfig {
    int32_t Node = 0, Port = 0, Unit = 0, Chan = 0;
    uint32_t Csts = 0x44;  // configured, periodic
    float C = 0.0f, D = 1.0f, E = 0.0f, F = 1.0f, G = 0.0f, H = 999999.9f;
    int32_t Formula = 11, LimitNo = 1, RefChan = 99;
    // Name words in front of the "!" word (at most six); empty gives the five
    // words "Hs0 Nd<n> Pr<p> Un<uu> Ch<cc>".
    std::vector<std::string> Name = {};
};

struct LimitConfig {
    std::string Name = "None";  // "None" leaves the set as it is
    float Values[6] = {};       // spare, low alarm, low warning, nominal, high warning, high alarm
};

struct GroupMemberConfig {
    int32_t Node = 0, Port = 0, Unit = 0, Chan = 0;
    int32_t Member = 1;      // 1-16
    std::string Kind = "-";  // "Write", "Read" or "Event" in group 0's file
};

class ConfigWriter {
  public:
    SystConfig Syst;
    HostConfig Host;
    std::vector<NodeConfig> Nodes;
    std::vector<UnitConfig> Units;
    std::vector<ChanConfig> Channels;
    LimitConfig Limits[16];  // sets 1-16
    std::vector<GroupMemberConfig> Groups[4];

    ConfigWriter& Node(const NodeConfig& node);
    // Adds a unit and returns it, to pass to Chans.
    UnitConfig Unit(const UnitConfig& unit);
    ConfigWriter& Chan(const ChanConfig& chan);
    // Channels first .. first + count - 1 of `unit`, each a copy of `like`.
    ConfigWriter& Chans(const UnitConfig& unit, int32_t first, int32_t count,
                        const ChanConfig& like = {});
    // Loads limit set `set` (1-16) with low alarm, low warning, nominal, high
    // warning and high alarm.
    ConfigWriter& Limit(int set, float lowAlarm, float lowWarning, float nominal, float highWarning,
                        float highAlarm);
    ConfigWriter& GroupMember(int group, const GroupMemberConfig& member);

    // The text of each file, as Write writes it with "\n" line ends.
    std::string SystText() const;
    std::string HostText() const;
    std::string NodeText() const;
    std::string UnitText() const;
    std::string ChanText() const;
    std::string LimitText() const;
    std::string GroupText(int group) const;

    // Writes all ten files into the working directory; with crLf every line
    // ends in CR LF, as files from the original platform do.
    void Write(bool crLf = false) const;
};

}  // namespace tavrin::test
