#include "engine/operations/dispatch.h"

#include <span>

#include "drivers/nican/nican_layer.h"
#include "engine/model/address.h"

namespace tavrin {

namespace {

BackEndLookupFn gLookup = &BackEndOf;

const BackEnd& FamilyOf(BackEndFamily family) {
    return gLookup(family);
}

// One keyword test: Manf (null: not tested) and up to three products (none
// listed: any product), and the family chosen when the unit matches.
struct KeywordRow {
    const char* Manf;
    const char* Prods[3];
    BackEndFamily Family;
};

bool Matches(const KeywordRow& row, const char (&manf)[18], const char (&prod)[18]) {
    if (row.Manf != nullptr && !KeywordIs(manf, row.Manf)) return false;
    if (row.Prods[0] == nullptr) return true;
    for (const char* p : row.Prods) {
        if (p != nullptr && KeywordIs(prod, p)) return true;
    }
    return false;
}

// The unit keyword rows of each operation, in the order they are tested.
constexpr KeywordRow kStartStopRows[] = {
    // InitUnit and ClosUnit
    {"Trunvalex", {}, BackEndFamily::Trunvalex},
    {"KAVRA", {"VORQ", "vorqI", "vorqO"}, BackEndFamily::Vorq},
    {"Wiener", {"Crate", "inoutI", "inoutO"}, BackEndFamily::Crate},
    {"IBM_SP", {"SP_DEV"}, BackEndFamily::Serial},
};
constexpr KeywordRow kSendStatRows[] = {
    {"Wiener", {"Crate"}, BackEndFamily::Crate},
};
constexpr KeywordRow kTakeStatRows[] = {
    {"Wiener", {}, BackEndFamily::Crate},
};
constexpr KeywordRow kSendDataRows[] = {
    {"Trunvalex", {}, BackEndFamily::Trunvalex},
    {"KAVRA", {"VORQ"}, BackEndFamily::Vorq},
    {"IBM_SP", {"SP_DEV"}, BackEndFamily::Serial},
};
constexpr KeywordRow kTakeDataRows[] = {
    {"Trunvalex", {}, BackEndFamily::Trunvalex},
    {"KAVRA", {"VORQ"}, BackEndFamily::Vorq},
    {"Wiener", {"Crate"}, BackEndFamily::Crate},
    {"IBM_SP", {"SP_DEV"}, BackEndFamily::Serial},
};
constexpr KeywordRow kStringRows[] = {
    // SendStri and TakeStri
    {"IBM_SP", {"SP_DEV"}, BackEndFamily::Serial},
};
constexpr KeywordRow kTrunvalexUnit = {"Trunvalex", {}, BackEndFamily::Trunvalex};
constexpr KeywordRow kVorqUnit = {"KAVRA", {"VORQ"}, BackEndFamily::Vorq};

// The searches a "NatInstr" node makes over its port's units in state 4.
constexpr KeywordRow kCanNodeSearches[] = {
    {"Trunvalex", {}, BackEndFamily::Trunvalex},
    {"KAVRA", {"VORQ"}, BackEndFamily::Vorq},
    {"Wiener", {"Crate"}, BackEndFamily::Crate},
};
// The search of an "IBM_PC"/"PC_SP" node: the product alone is tested.
constexpr KeywordRow kSerialNodeSearch = {nullptr, {"SP_DEV"}, BackEndFamily::Serial};

constexpr int kCanNodeSearchSpan = kUnitsPerPort;  // every record of the port
constexpr int kSerialNodeSearchSpan = 2;

std::span<const KeywordRow> RowsOf(UnitOp op) {
    switch (op) {
        case UnitOp::InitUnit:
        case UnitOp::ClosUnit:
            return kStartStopRows;
        case UnitOp::SendStat:
            return kSendStatRows;
        case UnitOp::TakeStat:
            return kTakeStatRows;
        case UnitOp::SendData:
            return kSendDataRows;
        case UnitOp::TakeData:
            return kTakeDataRows;
        case UnitOp::SendStri:
        case UnitOp::TakeStri:
            return kStringRows;
    }
    return {};
}

template <typename Fn, typename... Args>
BackEndCall CallIf(Fn fn, Args... args) {
    if (fn == nullptr) return {false, 0};
    return {true, fn(args...)};
}

BackEndCall Invoke(const BackEnd& be, UnitOp op, int32_t h, int32_t n, int32_t p, int32_t u,
                   int32_t c) {
    switch (op) {
        case UnitOp::InitUnit:
            return CallIf(be.InitUnit, h, n, p, u);
        case UnitOp::SendStat:
            return CallIf(be.SendStat, h, n, p, u, c);
        case UnitOp::TakeStat:
            return CallIf(be.TakeStat, h, n, p, u, c);
        case UnitOp::SendData:
            return CallIf(be.SendData, h, n, p, u, c);
        case UnitOp::TakeData:
            return CallIf(be.TakeData, h, n, p, u, c);
        case UnitOp::SendStri:
            return CallIf(be.SendStri, h, n, p, u, c);
        case UnitOp::TakeStri:
            return CallIf(be.TakeStri, h, n, p, u, c);
        case UnitOp::ClosUnit:
            return CallIf(be.ClosUnit, h, n, p, u);
    }
    return {false, 0};
}

bool UnitMatches(const KeywordRow& row, const UnitRec& unit) {
    return Matches(row, unit.Manf, unit.Prod);
}

// Whether one of `span` unit records from `first` (within the table) is in
// state 4 and matches `row`.
bool PortHasConfiguredUnit(int32_t first, int span, const KeywordRow& row) {
    for (int i = first; i < first + span && i < kUnitCount; ++i) {
        if (i >= 0 && StateOf(UnitTab[i].Usts) == kStateConfigured &&
            UnitMatches(row, UnitTab[i])) {
            return true;
        }
    }
    return false;
}

bool NodeIs(const NodeRec& node, const char* manf, const char* prod = nullptr) {
    return KeywordIs(node.Manf, manf) && (prod == nullptr || KeywordIs(node.Prod, prod));
}

// The ClosNode functions of node n, in calling order.
struct ClosNodePlan {
    bool Matched;  // a back end serves the node (possibly one that calls nothing)
    int Count;
    NodeCloseFn Fns[3];
};

ClosNodePlan PlanClosNode(int32_t n) {
    ClosNodePlan plan{false, 0, {}};
    auto add = [&plan](NodeCloseFn fn) {
        if (fn != nullptr) plan.Fns[plan.Count++] = fn;
    };
    const NodeRec& node = NodeTab[n];
    if (HostSimulates()) {
        add(FamilyOf(BackEndFamily::Simulator).ClosNode);
    } else if (NodeIs(node, "NatInstr")) {
        add(FamilyOf(BackEndFamily::Trunvalex).ClosNode);
        add(FamilyOf(BackEndFamily::Vorq).ClosNode);
        add(FamilyOf(BackEndFamily::Crate).ClosNode);
    } else if (NodeIs(node, "IBM_PC", "PC_SP")) {
        add(FamilyOf(BackEndFamily::Serial).ClosNode);
    } else if (NodeIs(node, "JANZ")) {
        plan.Matched = true;  // nothing to close
    }
    plan.Matched = plan.Matched || plan.Count > 0;
    return plan;
}

}  // namespace

BackEndCall CallUnitBackEnd(UnitOp op, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                            const UnitRec& unit) {
    if (HostSimulates()) return Invoke(FamilyOf(BackEndFamily::Simulator), op, h, n, p, u, c);
    for (const KeywordRow& row : RowsOf(op)) {
        if (UnitMatches(row, unit)) return Invoke(FamilyOf(row.Family), op, h, n, p, u, c);
    }
    return {false, 0};
}

BackEndCall CallEventBackEnd(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                             const UnitRec& unit) {
    if (HostSimulates()) return CallIf(FamilyOf(BackEndFamily::Simulator).Event, h, n, p, u, c);
    BackEndCall call{false, 0};
    if (UnitMatches(kTrunvalexUnit, unit)) {
        call = CallIf(FamilyOf(BackEndFamily::Trunvalex).Event, h, n, p, u, c);
    }
    // Unit number 100 goes to the VORQ event back end even after the Trunvalex one.
    if (call.Result == 0 &&
        (u == kNotAddressed || (!call.Called && UnitMatches(kVorqUnit, unit)))) {
        BackEndCall vorq = CallIf(FamilyOf(BackEndFamily::Vorq).Event, h, n, p, u, c);
        if (vorq.Called) call = vorq;
    }
    return call;
}

int CallInitNodeBackEnd(int32_t h, int32_t n, int32_t p, int32_t firstUnit) {
    if (HostSimulates()) return CallIf(FamilyOf(BackEndFamily::Simulator).InitNode, h, n, p).Result;
    const NodeRec& node = NodeTab[n];
    BackEndCall last{false, 0};
    if (NodeIs(node, "NatInstr")) {
        for (const KeywordRow& search : kCanNodeSearches) {
            if (!PortHasConfiguredUnit(firstUnit, kCanNodeSearchSpan, search)) continue;
            BackEndCall call = CallIf(FamilyOf(search.Family).InitNode, h, n, p);
            if (call.Called) last = call;
        }
    } else if (NodeIs(node, "IBM_PC", "PC_SP") &&
               PortHasConfiguredUnit(firstUnit, kSerialNodeSearchSpan, kSerialNodeSearch)) {
        last = CallIf(FamilyOf(BackEndFamily::Serial).InitNode, h, n, p);
    }
    return last.Result;
}

bool ClosNodeHasBackEnd(int32_t n) {
    return PlanClosNode(n).Matched;
}

int CallClosNodeBackEnd(int32_t h, int32_t n) {
    ClosNodePlan plan = PlanClosNode(n);
    int r = 0;
    for (int i = 0; i < plan.Count; ++i) r = plan.Fns[i](h, n);
    return r;
}

void ReleaseOpenPorts() {
    // The CAN families hold their interfaces and objects in the CAN layer,
    // which releases them for all three at once; a family holding ports of
    // its own releases them itself.
    ReleaseNIcanLayer();
    for (BackEndFamily family : {BackEndFamily::Trunvalex, BackEndFamily::Vorq,
                                 BackEndFamily::Crate, BackEndFamily::Serial}) {
        if (ReleaseFn release = FamilyOf(family).ReleasePorts) release();
    }
}

void UseBackEndLookup(BackEndLookupFn lookup) {
    gLookup = lookup != nullptr ? lookup : &BackEndOf;
}

}  // namespace tavrin
