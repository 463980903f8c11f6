/*
 * Tests the bridge's simple exports by calling them by name through a BridgeHost with lists of
 * integers and floats, then checking the return code and what ends up in the output list. Most
 * tests only need the host. The tests for StartSender_C and RawToPhysLimits_C first write files by
 * relative path (Quillon.exe, Cnf_Limi.txt) to steer what the export finds. The debug-screen
 * exports run inside WithoutTerminal, which forks a child in a new session and gets the first
 * failed check back as text through a pipe.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/bridge/bridge_host.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

// A fixture with only a BridgeHost: unlike BridgeSimTest, it writes no configuration and sends no
// engine requests before a test.
class BridgeSimpleTest : public TempDirTest {
  protected:
    BridgeHost host;
};

TEST_F(BridgeSimpleTest, OneInOutBy5ChecksBothListTypes) {
    struct Case {
        VariableType inType, outType;
        int result;
    };
    // The code shows which list has the wrong type: both wrong gives -3, only the output wrong
    // gives -1, only the input wrong gives -2; in each case the output's 0 must survive.
    for (const Case& c :
         {Case{NO_VAR, NO_VAR, -3}, Case{NO_VAR, DYN_VAR, -1}, Case{DYN_VAR, NO_VAR, -2}}) {
        DynVar in(c.inType), out(c.outType);
        AddInts(in, {7});
        AddInts(out, {0});
        EXPECT_EQ(host.Call("OneInOutBy5", in, out), c.result);
        EXPECT_EQ(IntAt(out, 0), 0);
    }
    DynVar in, out;
    AddInts(in, {7});
    AddInts(out, {-1});
    // The output already holds one integer, -1; a good call overwrites it with 7 times 5, which is
    // 35, and appends nothing.
    EXPECT_EQ(host.Call("OneInOutBy5", in, out), 1);
    EXPECT_EQ(IntAt(out, 0), 35);
    EXPECT_EQ(out.size(), 1u);

    DynVar big, out2;
    // 5 times 2^30 is 2^32 + 2^30, so keeping the low 32 bits leaves 0x40000000 itself.
    AddInts(big, {0x40000000});
    AddInts(out2, {0});
    EXPECT_EQ(host.Call("OneInOutBy5", big, out2), 1);
    EXPECT_EQ(IntAt(out2, 0), 0x40000000);  // 5 x 2^30 wraps to 2^30
}

TEST_F(BridgeSimpleTest, RandomExportsReturnTheEngineResult) {
    DynVar in, out;
    // Only the first integer, 100, is checked against the result: it comes back as the return
    // value, and the single output is overwritten with a draw from 0 to 99.
    AddInts(in, {100, 4, 0});
    AddInts(out, {-1});
    EXPECT_EQ(host.Call("RandomInteger_C", in, out), 100) << "the engine's result: the maximum";
    int32_t r = IntAt(out, 0);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 100);
    EXPECT_EQ(out.size(), 1u);

    DynVar in32, out32;
    // 34 integers: 1000, then 2, then 32 zeros. The output starts empty, so all 32 draws are
    // appended.
    for (int i = 0; i < 34; ++i) AddInts(in32, {i == 0 ? 1000 : (i == 1 ? 2 : 0)});
    EXPECT_EQ(host.Call("Random32integers_C", in32, out32), 1000);
    ASSERT_EQ(out32.size(), 32u);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_GE(IntAt(out32, i), 0);
        EXPECT_LT(IntAt(out32, i), 1000);
    }
}

TEST_F(BridgeSimpleTest, ShortOrMistypedListsAreRefusedWithNothingAppended) {
    struct Case {
        const char* name;
        int ints;     // integers given
        int floats;   // floats given after them
        bool outInt;  // the output list holds an integer first
    };
    // Each row is one integer or float short, or has a type in the wrong place. For example,
    // RandomInteger_C is refused with two integers, and also with three integers but an output
    // list that does not start with an integer.
    const Case cases[] = {
        {"RandomInteger_C", 2, 0, true},      {"RandomInteger_C", 3, 0, false},
        {"Random32integers_C", 33, 0, false}, {"ShowIntegers_C", 4, 1, false},
        {"ShowFloats_C", 0, 4, false},        {"StartSender_C", 0, 1, true},
        {"StartSender_C", 1, 0, false},       {"RawToPhysLimits_C", 0, 10, false},
        {"RawToPhysLimits_C", 1, 10, false},  {"SetGetByAddress_C", 6, 0, false},
        {"SetGet32data", 6, 1, false},        {"SetGet64statEror", 0, 7, false},
        {"GetGroup16data", 8, 0, false},      {"GetGroup16statEror", 6, 0, false},
        {"CopyStatEror", 1, 0, false},        {"CopyIntegers_C", 3, 1, false},
        {"CopyFloats_C", 1, 3, false},        {"OneInOutBy5", 0, 1, true},
    };
    for (const Case& c : cases) {
        DynVar in, out;
        for (int i = 0; i < c.ints; ++i) AddInts(in, {1});
        for (int i = 0; i < c.floats; ++i) AddFloats(in, {1.0});
        if (c.outInt) AddInts(out, {77});
        // Recording the size first lets the check show that a refused call appends nothing; the
        // preset 77 shows that it writes nothing either.
        size_t before = out.size();
        EXPECT_EQ(host.Call(c.name, in, out), -1) << c.name << " " << c.ints << "/" << c.floats;
        EXPECT_EQ(out.size(), before) << c.name;
        if (c.outInt) {
            EXPECT_EQ(IntAt(out, 0), 77) << c.name;
        }
    }
}

// The debug screens wait for a key on the controlling terminal; run them in a
// child without one, so they return at once. The body gives the check that
// failed (nullptr when all held); the child hands it back through a pipe.
template <class F>
void WithoutTerminal(F&& body) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A new session has no controlling terminal, so the screens cannot wait for a key; gtest
        // checks in the child would not reach the parent, which is why the body returns text
        // instead.
        setsid();
        close(pipeFds[0]);
        const char* failed = body();
        // A failed write exits with 2, which is still nonzero, so the parent reports a failure
        // even when the message is lost.
        if (failed != nullptr && write(pipeFds[1], failed, std::strlen(failed)) < 0) _exit(2);
        _exit(failed == nullptr ? 0 : 1);
    }
    // The parent must close its copy of the write end; otherwise read never sees end of file and
    // the loop blocks after the child exits.
    close(pipeFds[1]);
    std::string failed;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
        failed.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed: " << failed;
}

TEST_F(BridgeSimpleTest, ShowExportsAppendTheirInputsAsPassed) {
    WithoutTerminal([&]() -> const char* {
        // The host is built in the child after setsid, so the exports run there with no terminal.
        BridgeHost child;
        DynVar in, out;
        AddInts(in, {7, -1, 26, 0, 5});
        if (child.Call("ShowIntegers_C", in, out) != 1 || out.size() != 5) {
            return "ShowIntegers_C gives 1 and five outputs";
        }
        int32_t want[] = {7, -1, 26, 0, 5};
        for (size_t i = 0; i < 5; ++i) {
            if (static_cast<IntegerVar*>(out.at(i))->getValue() != want[i]) {
                return "ShowIntegers_C appends its inputs as passed";
            }
        }
        DynVar fin, fout;
        AddFloats(fin, {0.1, -2.7, 1e10, 0.0, 3.0});
        if (child.Call("ShowFloats_C", fin, fout) != 1 || fout.size() != 5) {
            return "ShowFloats_C gives 1 and five outputs";
        }
        // Inputs come back narrowed to 32-bit floats.
        if (static_cast<FloatVar*>(fout.at(0))->getValue() != static_cast<double>(0.1f)) {
            return "ShowFloats_C's first output is 0.1 as a 32-bit float";
        }
        if (static_cast<FloatVar*>(fout.at(1))->getValue() != static_cast<double>(-2.7f)) {
            return "ShowFloats_C's second output is -2.7 as a 32-bit float";
        }
        return nullptr;
    });
}

TEST_F(BridgeSimpleTest, SenderStartsOncePerSwitchOnAndLatches) {
    WriteFile("Quillon.exe", "#!/bin/sh\necho started >> started.txt\n");
    ASSERT_EQ(chmod("Quillon.exe", 0755), 0);
    auto call = [&](int32_t s, int32_t* first) {
        DynVar in, out;
        AddInts(in, {s});
        AddInts(out, {-7});
        int r = host.Call("StartSender_C", in, out);
        *first = IntAt(out, 0);
        return r;
    };
    // Calls go 1, 1, 0, 2, 1: only the first and last start the script and return its process id;
    // the repeated 1, the 0 and the 2 return 0.
    int32_t first = 0;
    int r1 = call(1, &first);
    EXPECT_GT(r1, 0);
    EXPECT_EQ(first, r1) << "the output holds the new process id";
    EXPECT_EQ(call(1, &first), 0);
    EXPECT_EQ(first, -7) << "no start, output untouched";
    EXPECT_EQ(call(0, &first), 0);
    EXPECT_EQ(call(2, &first), 0);
    int r4 = call(1, &first);
    EXPECT_GT(r4, 0);
    EXPECT_NE(r4, r1);
    // Waiting for both children before reading started.txt makes sure both scripts have appended
    // their line.
    for (pid_t pid : {static_cast<pid_t>(r1), static_cast<pid_t>(r4)}) {
        int status = 0;
        // The bridge reaps its own children only; here the test waits for them.
        if (waitpid(pid, &status, 0) == pid) {
            EXPECT_TRUE(WIFEXITED(status));
        }
    }
    std::ifstream started("started.txt");
    std::string line;
    int lines = 0;
    while (std::getline(started, line)) ++lines;
    EXPECT_EQ(lines, 2);
}

TEST_F(BridgeSimpleTest, FailedSenderStartLatchesToo) {
    DynVar in, out;
    AddInts(in, {1});
    AddInts(out, {0});
    // A start that fails still latches: the output gets -1, and the next call with 1 returns 0
    // instead of trying again.
    EXPECT_EQ(host.Call("StartSender_C", in, out), -1);  // no Quillon.exe here
    EXPECT_EQ(IntAt(out, 0), -1);
    DynVar in2, out2;
    AddInts(in2, {1});
    AddInts(out2, {0});
    EXPECT_EQ(host.Call("StartSender_C", in2, out2), 0);
}

TEST_F(BridgeSimpleTest, RawToPhysLimitsConvertsAndClassesAsFloats) {
    DynVar none, noneOut;
    // Eleven floats go in; two floats come out, the value and then the class.
    AddFloats(none, {100, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1});
    EXPECT_EQ(host.Call("RawToPhysLimits_C", none, noneOut), 1);
    ASSERT_EQ(noneOut.size(), 2u);
    EXPECT_EQ(FloatAt(noneOut, 0), -99999.0) << "no limit file: no value";
    EXPECT_EQ(FloatAt(noneOut, 1), 3.0) << "no limit file: not measured";

    WriteFile("Cnf_Limi.txt", "limit sets\n");
    DynVar in, out;
    // Raw -2.7 truncates to -2; kind 11 hands the raw value back; set 0 is all
    // zero, so -2 is class 1.
    AddFloats(in, {-2.7, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 0});
    EXPECT_EQ(host.Call("RawToPhysLimits_C", in, out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(FloatAt(out, 0), -2.0);
    EXPECT_EQ(FloatAt(out, 1), 1.0);

    DynVar nan, nanOut;  // a NaN reading truncates to 0
    AddFloats(nan, {std::nan(""), 0, 11, 0, 1, 0, 1, 0, 0, 5000, 0});
    EXPECT_EQ(host.Call("RawToPhysLimits_C", nan, nanOut), 1);
    EXPECT_EQ(FloatAt(nanOut, 0), 0.0);
}

}  // namespace
}  // namespace tavrin::test
