/*
 * Gives CAN tests a node with two configured ports in the engine's global tables, plus helpers to
 * describe units and reach channel status words. SetUp builds on the temp-directory fixture and
 * the system setup before filling in the tables.
 */
#include "tests/support/can_node_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/model/address.h"
#include "engine/model/tables.h"
#include "engine/requests/system_setup.h"

namespace tavrin::test {

void CanNodeTest::SetUp() {
    TempDirTest::SetUp();
    // System setup has to run before the tables are written, so that these values are the ones
    // tests see.
    EnsureSystemSetUp();
    HostTab.WriteTimeout = 100;
    HostTab.ReadTimeout = 250;
    NodeRec& node = NodeTab[0];
    std::strcpy(node.Manf, "NatInstr");
    node.Nsts = kStateConfigured;
    // Both ports get a configured state, a 125000 baud rate and the names "CAN0" and "CAN1".
    for (int p = 0; p < 2; ++p) {
        node.Psts[p] = kStateConfigured;
        node.PortBaud[p] = 125000;
        std::snprintf(PortTab[p].Name, sizeof PortTab[p].Name, "CAN%d", p);
    }
}

void CanNodeTest::SetUnit(int32_t unit, const char* manf, const char* prod, uint32_t iden) {
    UnitRec& rec = UnitTab[unit];
    // Copying through "%s" truncates an overlong string to the field and always terminates it.
    std::snprintf(rec.Manf, sizeof rec.Manf, "%s", manf);
    std::snprintf(rec.Prod, sizeof rec.Prod, "%s", prod);
    rec.Iden = iden;
    rec.Usts = 0x54;
    rec.Period = 100;
    rec.ChanBytes = 2;
    rec.FragBytes = 8;
}

uint32_t& CanNodeTest::Csts(int32_t unit, int32_t ch) {
    static uint32_t none;  // what a channel without a place gets, so nothing is overrun
    int32_t frag = 0, pos = 0;
    // GetChanFragment maps the channel to a fragment and a position in it, and a nonzero result
    // means the channel has none.
    if (GetChanFragment(unit, ch, &frag, &pos) != 0) {
        ADD_FAILURE() << "unit " << unit << ", channel " << ch << " has no place";
        // The shared dummy is cleared on each miss, so a value written through an earlier miss
        // never reads back.
        none = 0;
        return none;
    }
    return UnitTab[unit].Csts[frag][pos];
}

}  // namespace tavrin::test
