// A fixture for the loader tests: a fresh working directory and a small
// system (node 0, one Trunvalex unit with four channels, limit set 1) that
// each case changes before it loads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/errors/error_record.h"
#include "engine/model/host_init.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {

class ConfigTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        cfg.Node({.Node = 0});
        unit = cfg.Unit({.Port = 0, .Unit = 3});
        cfg.Chans(unit, 0, 4);
        cfg.Limit(1, 10, 20, 30, 40, 50);
    }

    // Writes the files and runs the host initialisation.
    int Load(bool crLf = false) {
        cfg.Write(crLf);
        return InitDCShost(0);
    }

    // The code and address the recorder last kept.
    static void ExpectRecorded(uint32_t code, int32_t hs, int32_t nd, int32_t pr, int32_t un,
                               int32_t ch) {
        EXPECT_EQ(ErrorRecord.LastErrorCode, code);
        EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(code, hs, nd, pr, un, ch));
    }

    // The channel fields of place (f, p) of `u` against what `c` configures.
    static void ExpectChannel(const UnitRec& u, int f, int p, const ChanConfig& c) {
        EXPECT_EQ(u.Csts[f][p], c.Csts) << f << "/" << p;
        EXPECT_EQ(u.CalC[f][p], c.C);
        EXPECT_EQ(u.CalD[f][p], c.D);
        EXPECT_EQ(u.CalE[f][p], c.E);
        EXPECT_EQ(u.CalF[f][p], c.F);
        EXPECT_EQ(u.CalG[f][p], c.G);
        EXPECT_EQ(u.CalH[f][p], c.H);
        EXPECT_EQ(u.Formula[f][p], c.Formula);
        EXPECT_EQ(u.LimitNo[f][p], c.LimitNo);
        EXPECT_EQ(u.RefChan[f][p], c.RefChan);
    }

    ConfigWriter cfg;
    UnitConfig unit;
};

}  // namespace tavrin::test
