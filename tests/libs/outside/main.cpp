// A program outside this source tree, built against the installed package:
// one call into each library, each result checked. Exit status 0 when both
// are as expected.
#include <cstdio>
#include <cstring>

#include "pexlow.h"
#include "tavrin.h"

int main() {
    int failures = 0;

    // The engine: the message line of "can't open the system file".
    char text[TAVRIN_TEXT_BUFFER_BYTES] = {};
    const int32_t status = GetErrorStrings_D(0x12001, 1, 2, text);
    if (status != 0 || std::strstr(text, "Can't open SystConfig File") == nullptr) {
        std::printf("GetErrorStrings_D: %d \"%s\"\n", static_cast<int>(status), text);
        ++failures;
    }

    // The bridge, through the engine: the maximum back, one value below it.
    DynVar in, out;
    for (int32_t v : {100, 4, 0}) in.append(new IntegerVar(v));
    out.append(new IntegerVar(-1));
    const int result = RandomInteger_C(in, out);
    const auto* value = static_cast<const IntegerVar*>(out.at(0));
    if (result != 100 || out.size() != 1 || value->getValue() < 0 || value->getValue() >= 100) {
        std::printf("RandomInteger_C: %d, %d\n", result, value->getValue());
        ++failures;
    }

    std::printf("%s\n", failures == 0 ? "outside program: ok" : "outside program: FAILED");
    return failures == 0 ? 0 : 1;
}
