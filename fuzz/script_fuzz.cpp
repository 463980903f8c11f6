// The control-script interpreter on an arbitrary script file: the input is
// the script, run through MakeNextControl_D line by line on the fixture
// system (simulated host, the engine reset and the system loaded afresh for
// every input) until it has been
// run through twice, or has reached its line limit, or 1100 calls have been
// made. The clock moves a second a call, so waits end. Every call must give
// one of the interpreter's results, and the caller's text and the string
// buffers must stay terminated within their size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "drivers/backend.h"
#include "engine/api/engine_state.h"
#include "engine/model/host_init.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "engine/requests/system_setup.h"
#include "engine/script/control_script.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock/clock.h"
#include "tavrin.h"
#include "tests/support/text_file.h"

using namespace tavrin;

namespace {

constexpr char kScriptName[] = "Scri_Fuzz.txt";
constexpr int kMaxCalls = 1100;  // past the 1000-line limit
constexpr int kScriptLimit = 1000;

bool IsInterpreterResult(int32_t r) {
    switch (r) {
        case 0:
        case 0xa6001:  // script cannot be opened or closed
        case 0xa4801:  // too long, or host out of range
        case 0xa4701:
        case 0xa4601:
        case 0xa4501:
        case 0xa4401:  // node, port, unit, channel out of range
            return true;
        default:
            return false;
    }
}

bool Terminated(const char* text, size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterTempDir();
    for (const fuzz::FixtureFile& f : fuzz::FixtureFiles(fuzz::FixtureSystem(1))) {
        test::WriteTextFile(f.Name, f.Text);
    }
    fuzz::Require(InitDCShost(0) == 0, "the fixture loads");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from the state at load, as a host does: the set-up
    // of the first export call, then the load.
    ResetEngineState();
    EnsureSystemSetUp();
    InitDCShost(0);
    test::WriteTextFile(kScriptName, fuzz::AsText(data, size));

    char path[sizeof kScriptName];
    std::memcpy(path, kScriptName, sizeof kScriptName);
    auto out = std::make_unique<char[]>(kStringBytes);
    std::memset(out.get(), 0, kStringBytes);
    int closes = 0;
    for (int call = 0; call < kMaxCalls && closes < 2; ++call) {
        int32_t line = -1;
        int32_t r = MakeNextControl_D(path, out.get(), &line);
        fuzz::Require(IsInterpreterResult(r), "a call gives one of the interpreter's results");
        if (r == 0) fuzz::Require(line >= 0 && line <= kScriptLimit, "the line count");
        fuzz::Require(Terminated(out.get(), kStringBytes), "the caller's text is terminated");
        if (ScriptReopen == 1) ++closes;
        if (r == 0xa4801 && ScriptLineCount >= kScriptLimit) break;  // stays so from now on
        platform::AdvanceManualClock(1000);
    }
    fuzz::Require(Terminated(SendString, kStringBytes) && Terminated(TakeString, kStringBytes),
                  "the string buffers are terminated");
    return 0;
}
