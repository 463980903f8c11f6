/*
 * Keeps the emulated CANopen nodes in one list, in the order they were added, each owned through a
 * unique_ptr next to its bus number. AddEmulatedNode checks the range and appends;
 * LoadEmulatedReadings passes every node to the shared reading loader; PrintEmulatedNodes reports
 * each node's state, frame counts and received digital outputs.
 */
#include "emulated_nodes.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/canopen_node.h"

namespace {

using tavrin::test::CanopenIoNode;
using tavrin::test::EmulatedCanopenNode;

struct EmulatedNode {
    int Bus;
    std::unique_ptr<EmulatedCanopenNode> Node;
};
// Nodes are held by pointer, so a node's address does not change when the list grows.
std::vector<EmulatedNode> gNodes;

const char* StateName(CanopenIoNode::NmtState state) {
    switch (state) {
        case CanopenIoNode::NmtState::Stopped:
            return "stopped";
        case CanopenIoNode::NmtState::Operational:
            return "operational";
        case CanopenIoNode::NmtState::PreOperational:
            // Pre-operational, and any other value, falls through to the text below.
            break;
    }
    return "pre-operational";
}

}  // namespace

bool EmulatedNodesAvailable() {
    return true;
}

bool AddEmulatedNode(int bus, int node) {
    // A repeated bus and id is not refused: it adds a second node.
    if (bus < 0 || bus >= tavrin::nican::kBusCount || node < 1 || node > 127) return false;
    gNodes.push_back({bus, std::make_unique<EmulatedCanopenNode>(bus, static_cast<uint8_t>(node))});
    return true;
}

int EmulatedNodeCount() {
    return static_cast<int>(gNodes.size());
}

void LoadEmulatedReadings(const char* file) {
    std::vector<CanopenIoNode*> nodes;
    for (EmulatedNode& n : gNodes) nodes.push_back(n.Node.get());
    tavrin::test::LoadReadings(file, nodes);
}

void PrintEmulatedNodes() {
    for (const EmulatedNode& n : gNodes) {
        const EmulatedCanopenNode& node = *n.Node;
        std::printf(
            "  emulated node %d on CAN%d: %s, %d SYNC frames seen, %d analogue frames sent\n",
            node.NodeId(), n.Bus, StateName(node.State()), node.SyncCount(),
            node.AnalogueFramesSent());
        for (int port = 0; port < 2; ++port) {
            if (node.OutputCount(port) == 0) continue;
            // Port 0 shows as 200h + node id and port 1 as 300h + node id: port 1 of node 5 shows
            // as 305h.
            std::printf("    digital output PDO %03xh:",
                        (port == 0 ? 0x200 : 0x300) + node.NodeId());
            for (uint8_t b : node.Output(port)) std::printf(" %02x", b);
            std::printf("\n");
        }
    }
}
