/*
 * CopyIntegers and CopyFloats hand the four mailbox words out in order to the pointers given.
 * ResetCopyBuffers clears both mailboxes along with LimitCheckFlag and CurrValue. An Arith test
 * covers ZeroIntMatrix and two math wrappers.
 */
#include "engine/util/mailbox.h"

#include <gtest/gtest.h>

#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/util/arith.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

class Mailbox : public test::EngineTest {};

TEST_F(Mailbox, CopyHandsOutTheWordsInOrderAndSkipsNullTargets) {
    MailboxInts[0] = 1;
    MailboxInts[1] = 2;
    MailboxInts[3] = 4;
    MailboxFloats[2] = 2.5f;
    // The third target is null, so MailboxInts[2] is not handed out.
    int32_t a = -9, b = -9, d = -9;
    CopyIntegers(&a, &b, nullptr, &d);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(d, 4);
    float f[4] = {7, 7, 7, 7};
    CopyFloats(&f[0], nullptr, &f[2], &f[3]);
    // f[0] receives MailboxFloats[0], which the test never set.
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 7.0f);
    EXPECT_EQ(f[2], 2.5f);
}

TEST_F(Mailbox, ResetClearsTheWordsAndTheRequestValue) {
    MailboxInts[2] = 5;
    MailboxFloats[1] = 1.0f;
    LimitCheckFlag = 1;
    CurrValue = 3.0f;
    EXPECT_EQ(ResetCopyBuffers(), 0);
    int32_t i[4] = {9, 9, 9, 9};
    float f[4] = {9, 9, 9, 9};
    CopyIntegers(&i[0], &i[1], &i[2], &i[3]);
    CopyFloats(&f[0], &f[1], &f[2], &f[3]);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(i[k], 0);
        EXPECT_EQ(f[k], 0.0f);
    }
    EXPECT_EQ(LimitCheckFlag, 0);
    EXPECT_EQ(CurrValue, 0.0f);
}

TEST(Arith, ZeroIntMatrixClearsExactlyRowsTimesCols) {
    int32_t m[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Rows 2 and columns 3 clear m[0] to m[5] only.
    ZeroIntMatrix(m, 2, 3);
    EXPECT_EQ(m[5], 0);
    EXPECT_EQ(m[6], 1);
    // Negative rows and a null matrix write nothing, so m[7] stays 1.
    ZeroIntMatrix(m, -1, 3);
    ZeroIntMatrix(nullptr, 2, 3);
    EXPECT_EQ(m[7], 1);
    EXPECT_NEAR(MathLog2(8.0), 3.0, 1e-6);
    EXPECT_EQ(MathSqrt(9.0), 3.0);
}

}  // namespace
}  // namespace tavrin
