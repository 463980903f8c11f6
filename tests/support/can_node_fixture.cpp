#include "tests/support/can_node_fixture.h"

#include <cstdio>
#include <cstring>

#include "engine/model/tables.h"
#include "engine/requests/system_setup.h"

namespace tavrin::test {

void CanNodeTest::SetUp() {
    TempDirTest::SetUp();
    EnsureSystemSetUp();
    HostTab.WriteTimeout = 100;
    HostTab.ReadTimeout = 100;
    NodeRec& node = NodeTab[0];
    std::strcpy(node.Manf, "NatInstr");
    node.Nsts = kStateConfigured;
    for (int p = 0; p < 2; ++p) {
        node.Psts[p] = kStateConfigured;
        node.PortBaud[p] = 125000;
        std::snprintf(PortTab[p].Name, sizeof PortTab[p].Name, "CAN%d", p);
    }
}

}  // namespace tavrin::test
