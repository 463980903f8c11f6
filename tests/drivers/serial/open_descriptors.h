// The number of descriptors this process holds open now, from /proc/self/fd,
// for tests that check that nothing is left open or opened twice.
#pragma once

#include <filesystem>

namespace tavrin::test {

inline int OpenDescriptors() {
    int n = 0;
    // The listing's own descriptor is counted too, the same in every call.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

}  // namespace tavrin::test
