// The host built against the installed package: no emulated nodes.
#include "emulated_nodes.h"

bool EmulatedNodesAvailable() {
    return false;
}
bool AddEmulatedNode(int, int) {
    return false;
}
int EmulatedNodeCount() {
    return 0;
}
void LoadEmulatedReadings(const char*) {}
void PrintEmulatedNodes() {}
