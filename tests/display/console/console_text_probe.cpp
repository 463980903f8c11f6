// Opens the console, writes one text at a cursor position, waits for a key
// and closes the console, as the engine's own messages do:
//   console_text_probe X Y TEXT
#include <cstdio>
#include <cstdlib>

#include "display/console/console.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: console_text_probe X Y TEXT\n");
        return 2;
    }
    using namespace tavrin;
    ConsOpen(KeepValue, KeepValue);
    ConsWrite(std::atoi(argv[1]), std::atoi(argv[2]), argv[3]);
    std::printf("%d\n", static_cast<int>(ConsGetKey()));
    ConsClose();
    return 0;
}
