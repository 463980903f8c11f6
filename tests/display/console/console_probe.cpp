// Calls one debug-screen export of libTavrin.so and prints its result on
// standard output (the screen itself goes to the controlling terminal):
//   console_probe ints N I1 I2 I3 I4
//   console_probe floats N F1 F2 F3 F4
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tavrin.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: console_probe ints|floats N V1 V2 V3 V4\n");
        return 2;
    }
    int32_t result;
    if (std::strcmp(argv[1], "ints") == 0) {
        int32_t v[5];
        for (int i = 0; i < 5; ++i)
            v[i] = static_cast<int32_t>(std::strtol(argv[2 + i], nullptr, 0));
        result = ShowIntegers_D(v[0], v[1], v[2], v[3], v[4]);
    } else {
        float v[5];
        for (int i = 0; i < 5; ++i) v[i] = std::strtof(argv[2 + i], nullptr);
        result = ShowFloats_D(v[0], v[1], v[2], v[3], v[4]);
    }
    std::printf("%d\n", static_cast<int>(result));
    return 0;
}
