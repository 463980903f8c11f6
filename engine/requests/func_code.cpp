/*
 * Keeps the table of named function codes and the two lookups between a code and its name. Each
 * lookup is a linear scan of the 25 rows in table order and returns the first match.
 */
#include "engine/requests/func_code.h"

#include <cstring>

namespace tavrin {

const FuncCodeEntry FuncCodeTable[kFuncCodeCount] = {
    {func::InitHost, "InitHost"}, {func::InitNode, "InitNode"}, {func::InitUnit, "InitUnit"},
    {func::WritStat, "WritStat"}, {func::SendStat, "SendStat"}, {func::TakeStat, "TakeStat"},
    {func::ReadStat, "ReadStat"}, {func::WritData, "WritData"}, {func::SendData, "SendData"},
    {func::TakeData, "TakeData"}, {func::ReadData, "ReadData"}, {func::SendStri, "SendStri"},
    {func::TakeStri, "TakeStri"}, {func::WaitEvnt, "WaitEvnt"}, {func::ClosUnit, "ClosUnit"},
    {func::ClosNode, "ClosNode"}, {func::ClosHost, "ClosHost"}, {func::SystStat, "SystStat"},
    {func::SystInfo, "SystInfo"}, {func::ReadAll, "ReadAll"},   {func::ReadAllLim, "ReadAllLim"},
    {func::MoveStri, "MoveStri"}, {func::HostTime, "HostTime"}, {func::ScanChan, "ScanChan"},
    {func::GrupChan, "GrupChan"},
};

const char* FuncCodeName(int32_t code) {
    for (const FuncCodeEntry& e : FuncCodeTable) {
        if (e.Code == code) return e.Name;
    }
    return nullptr;
}

int32_t FuncCodeByName(const char* name) {
    // A null name gives 0, the same as an unknown name. No code in the table is 0 (the lowest is
    // 16), so callers can read 0 as "no such code".
    if (name == nullptr) return 0;
    for (const FuncCodeEntry& e : FuncCodeTable) {
        if (std::strcmp(e.Name, name) == 0) return e.Code;
    }
    return 0;
}

}  // namespace tavrin
