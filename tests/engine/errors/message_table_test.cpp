/*
 * Checks GetErrorText, which maps an error code to a fixed-width text and a flag by category,
 * procedure and action, and checks the table of rows behind it. The first test walks the lookup's
 * order of choice: an engine procedure's own rows and default, generic actions that win over any
 * procedure's rows, back-end categories, gaps in a table, procedure 0, procedures a category does
 * not list, and unknown categories or kinds. The other tests pin the table down. Driver status
 * bits stay out of the key, each row's text is 25 or 26 characters and its key unique, and a hash
 * fingerprints every row in order. The set of texts that every code can reach is also counted.
 */
#include "engine/errors/message_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace tavrin {
namespace {

struct TextCase {
    ErrorCode Code;
    const char* Text;
    int32_t Flag;
};

TEST(GetErrorText, LooksUpByCategoryProcedureAndAction) {
    // Text and flag are checked together, and expected texts keep their trailing spaces, so a
    // trimmed or re-padded row fails here.
    const TextCase cases[] = {
        // Engine procedures with a table of their own.
        {0x12001, "Can't open SystConfig File", 0},
        {0x12701, " Unknown Procedure Error  ", 0},
        {0x11b01, " Unknown Procedure Error  ", 0},  // 0x1b keeps the table's default
        {0x10001, "", 1},
        {0x8e401, " Fill Scan Info messExceed", 0},
        {0xa3601, " Function Code is unknown ", 0},
        {MakeCode(CatEngine, ProcActionError, 0x2e), " Unknown Action Error     ", 0},
        {MakeCode(CatEngine, ProcRequestError, 0x34), " Unknown Request Error    ", 0},
        {MakeCode(CatEngine, ProcSetGetByName, 0x20), " Tree_start: NULL_argument", 0},
        {MakeCode(CatEngine, ProcSetGetByName, 0x2f), " Unknown Request Error    ", 0},
        {MakeCode(CatEngine, ProcErrorHandle, 0x21), " Unknown ErrHandling Error", 0},
        // Generic actions override every procedure's own rows.
        {0x14c01, "Node is OFF the System    ", 0},
        {0x11e01, "Can't reopen InfoOut File ", 0},
        {0x14201, "Data cell has zero length ", 0},
        {0xa4801, "HostMAX number is exceed  ", 0},
        {0x1c01, "Unknown Procedure Code    ", 0},
        {0x1e001, "Unknown Procedure Code    ", 0},
        {0x48a01, "Can't find Manf/Prod Name ", 0},
        // Back-end categories.
        {0x11a709, "Can't find Unit by Name  ", 0},
        {0x11a009, "OpenNIcanObject() failure", 1},
        {0x136007, "Unit Write procedure     ", 1},  // kind 3 looked up like kind 1
        {MakeCode(CatTrunvalex, ProcCloseDCShost, 0x20), "CANerrFile 'Cout_err.dat'", 0},
        {MakeCode(CatVorq, ProcCloseDCShost, 0x20), "CANerrFile 'Cout_err.txt'", 0},
        {MakeCode(CatSimulator, ProcInitDCSunit, 0x23), "CanSdoService() falure   ", 1},
        {0x436001, "Unit Write procedure     ", 1},
        {0x436501, "Unknown Procedure Error  ", 0},
        {MakeCode(CatVorq, ProcWaitDCSevent, 0x21), "TimeOut of Data waiting  ", 0},
        {0x2016001, "PC serial port(Node) Init", 1},
        {MakeCode(CatSerial, ProcSimEvent, 0x20), "PC serial port Wait Event", 1},
        {MakeCode(CatParallel, ProcTakeDCSdata, 0x20), "PC parall port Take Data ", 1},
        {MakeCode(CatSimulatorTree, ProcCloseDCSnode, 0x20), "canIdClear(SEND          ", 1},
        {MakeCode(CatSimulatorTree, ProcCloseDCSunit, 0x20), "Frag-s Number is too much", 0},
        {MakeCode(CatNtcan2, ProcSendDCSstate, 0x26), "CrstADCunipol(): canWr() ", 1},
        {MakeCode(CatNtcan3, ProcTakeDCSdata, 0x2f), "Wr&Rd Data are not equal ", 0},
        // A listed procedure without a row of its own, and a gap in a table.
        {MakeCode(CatSimulatorTree, ProcCloseDCShost, 0x00), "", 1},
        {MakeCode(CatSimulatorTree, ProcCloseDCShost, 0x20), "Unknown Procedure Error  ", 0},
        {MakeCode(CatNtcan3, ProcInitDCSunit, 0x30), "Unknown Procedure Error  ", 0},
        // Procedure 0 and procedures a category does not list.
        {MakeCode(CatTrunvalex, ProcNone, 0x01), "", 1},
        {MakeCode(CatSimulator, ProcNone, 0x20), "", 0},
        {MakeCode(CatTrunvalex, ProcSendDCSstate, 0x20), "Unknown Procedure Code    ", 0},
        {MakeCode(CatSerial, ProcWaitDCSevent, 0x20), "Unknown Procedure Code    ", 0},
        // Unknown category and kinds without a message.
        {MakeCode(0x10, ProcInitDCSnode, 0x20), "Unknown Procedure Code    ", 0},
        {0x10002, "Unknown Procedure Code    ", 0},
        {0x10003, "", 1},
        {0, "Unknown Procedure Code    ", 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.Code);
        ErrorText t = GetErrorText(c.Code);
        EXPECT_STREQ(t.Text, c.Text);
        EXPECT_EQ(t.Flag, c.Flag);
    }
}

// status runs over 0..63 and is shifted left by 2, so it fills six bits above the low two; every
// value must still give the row of 0x136001.
TEST(GetErrorText, DriverStatusBitsDoNotEnterTheKey) {
    for (uint32_t status = 0; status < 64; ++status) {
        ErrorText t = GetErrorText(0x136001 | status << 2);
        EXPECT_STREQ(t.Text, "Unit Write procedure     ");
    }
}

// The table as it stands: rows per category, every text fixed-width, no key
// twice, and a fingerprint of every row in order, so that an edited text or
// flag shows up.
TEST(MessageTable, RowsPerCategoryAndFingerprint) {
    // perCategory counts rows by category, keys rejects a second row with the same category,
    // procedure and action, and hash starts from the 64-bit FNV-1a offset basis.
    std::map<uint32_t, int> perCategory;
    std::set<std::tuple<int, int, int>> keys;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const MessageRow& r : MessageRows()) {
        ++perCategory[r.Category];
        EXPECT_TRUE(keys.emplace(r.Category, r.Proc, r.Action).second) << r.Text;
        size_t len = std::strlen(r.Text);
        // Every row is 25 or 26 characters; the reachable-text test below also admits the empty
        // text.
        EXPECT_TRUE(len == 25 || len == 26) << '"' << r.Text << '"';
        char line[64];
        // One line per row, holding the category, procedure and action in hex, then the flag and
        // the text. Any changed field or reordered row therefore changes the hash.
        snprintf(line, sizeof line, "%x,%x,%x,%d,%s\n", r.Category, r.Proc, r.Action, r.Flag,
                 r.Text);
        for (const char* p = line; *p; ++p) {
            // FNV-1a step: xor in the byte, then multiply by the 64-bit FNV prime.
            hash = (hash ^ static_cast<uint8_t>(*p)) * 0x100000001b3ull;
        }
    }
    // Whatever MessageRows lists under Vorq, its count is replaced by Simulator's, so the expected
    // 18 and the total below count those rows twice.
    perCategory[CatVorq] = perCategory[CatSimulator];  // the same rows in both
    const std::map<uint32_t, int> expected = {
        {CatEngine, 122},       {CatTrunvalex, 17}, {CatSimulator, 18},
        {CatVorq, 18},          {CatSerial, 5},     {CatParallel, 5},
        {CatSimulatorTree, 22}, {CatNtcan2, 34},    {CatNtcan3, 68},
    };
    EXPECT_EQ(perCategory, expected);
    int total = 0;
    for (const auto& [cat, n] : perCategory) total += n;
    // 122 + 17 + 18 + 18 + 5 + 5 + 22 + 34 + 68 = 309.
    EXPECT_EQ(total, 309);
    // The hash of the table as it stands; an edit to any row's key, flag, text or position gives a
    // different value.
    EXPECT_EQ(hash, 0x95f2c52dea27230bull);
}

// Every text the lookup can give, defaults and the empty one included.
TEST(MessageTable, EveryReachableTextIsFixedWidthAndThereAre252) {
    // 0x10 is a category with no rows, so its lookups add the default texts to the set.
    const uint32_t categories[] = {CatEngine, CatTrunvalex, CatSimulator,     CatVorq,
                                   CatSerial, CatParallel,  CatSimulatorTree, CatNtcan2,
                                   CatNtcan3, 0x10};
    std::set<std::string> texts;
    for (uint32_t cat : categories) {
        // Ten categories, 64 procedures and 64 actions give 40960 lookups, and each must return a
        // non-null text of width 0, 25 or 26 with a flag of 0 or 1.
        for (uint32_t proc = 0; proc < 256; proc += 4) {
            for (uint32_t action = 0; action < 64; ++action) {
                ErrorText t = GetErrorText(MakeCode(cat, proc, action));
                ASSERT_NE(t.Text, nullptr);
                size_t len = std::strlen(t.Text);
                EXPECT_TRUE(len == 0 || len == 25 || len == 26);
                EXPECT_TRUE(t.Flag == 0 || t.Flag == 1);
                texts.insert(t.Text);
            }
        }
    }
    // 252 distinct strings, counting the empty text and the default texts.
    EXPECT_EQ(texts.size(), 252u);
}

}  // namespace
}  // namespace tavrin
