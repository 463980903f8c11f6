/*
 * Checks the two text lines the engine builds for an error code and for the last event. The header
 * holds the kind, the number, the code, the address of the last recorded error and a padded
 * procedure name. The message holds the table text and, for some codes, a driver status text. Each
 * case first resets ErrorRecord and records an error through SetDCSerror, because the header's
 * address and warning count come from that record and not from the code asked for.
 * GetProcedureName and GetEventStrings are checked on their own against fixed names and event
 * fields.
 */
#include "engine/errors/error_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/tables.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

// Fills all 124 bytes with 'x' before the call, so the returned string ends only where
// GetErrorStrings wrote a terminator; the call must also return 0.
std::string Text(ErrorCode code, int32_t num, int32_t mode) {
    char out[124];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(GetErrorStrings(code, num, mode, out, sizeof out), 0);
    return out;
}

// The error recorded with SetDCSerror before a case; a Code of 0 records nothing, leaving the
// reset record empty.
struct Recorded {
    ErrorCode Code;
    int32_t Hs, Nd, Pr, Un, Ch;
};

struct StringsCase {
    Recorded Before;  // recorded first: the header shows its address
    ErrorCode Code;
    // The number printed after ERROR; warning headers ignore it and print the warning count.
    int32_t Num;
    const char* Header;
    const char* Message;
};

// A code of every kind and of every category that has texts, with its header,
// procedure name, message text and driver status text.
class GetErrorStringsTest : public test::EngineTest {};

TEST_F(GetErrorStringsTest, HeaderAndMessageLinesOfEveryKindAndCategory) {
    // Most cases ask for the code they recorded; the 0xa3601 case and the last two warnings ask
    // for another one, to show that the address and count still come from the record.
    const StringsCase cases[] = {
        {{0x19001, 0, 0, 0, 3, 99},
         0x19001,
         3,
         " ERROR  3: 19001h; Hs=0,Nd=0,Pr=0,Un= 3,Ch=99  InitDCSunit : ",
         "Node is not Ready         "},
        {{0x12001, 0, 99, 99, 99, 99},  // levels not concerned are stored as markers
         0x12001,
         1,
         " ERROR  1: 12001h; Hs=0,Nd=99,Pr=99,Un=99,Ch=99  InitDCShost : ",
         "Can't open SystConfig File"},
        {{0x136005, 0, 0, 1, 2, 7},
         0x136005,
         12,
         " ERROR 12: 136005h; Hs=0,Nd=0,Pr=1,Un= 2,Ch= 7  SendDCSdata : ",
         "Unit Write procedure      Function_Timeout..........!"},
        {{0x11a009, 0, 0, 0, 4, 99},
         0x11a009,
         2,
         " ERROR  2: 11a009h; Hs=0,Nd=0,Pr=0,Un= 4,Ch=99  InitDCSunit : ",
         "OpenNIcanObject() failure Watchdog_Timeout..........!"},
        {{0x11a709, 0, 0, 0, 4, 99},
         0x11a709,
         2,
         " ERROR  2: 11a709h; Hs=0,Nd=0,Pr=0,Un= 4,Ch=99  InitDCSunit : ",
         "Can't find Unit by Name  "},
        {{0x236001, 0, 1, 0, 0, 0},
         0x236001,
         4,
         " ERROR  4: 236001h; Hs=0,Nd=1,Pr=0,Un= 0,Ch= 0  SendDCSdata : ",
         "Unit Write procedure      Does_not_driver_error.....!"},
        {{0x234001, 0, 1, 0, 0, 0},
         0x234001,
         4,
         " ERROR  4: 234001h; Hs=0,Nd=1,Pr=0,Un= 0,Ch= 0  SendDCSdata : ",
         " Does_not_driver_error.....!"},
        {{0x436081, 0, 0, 0, 5, 64},
         0x436081,
         5,
         " ERROR  5: 436081h; Hs=0,Nd=0,Pr=0,Un= 5,Ch=64  SendDCSdata : ",
         "Unit Write procedure      Chan_Numb_don't_equal_64,65"},
        {{0x2016001, 0, 1, 0, 99, 99},
         0x2016001,
         6,
         " ERROR  6: 2016001h; Hs=0,Nd=1,Pr=0,Un=99,Ch=99  InitDCSnode : ",
         "PC serial port(Node) Init Unknown_Hardware_Oper_Code "},
        {{0x8136005, 0, 0, 0, 1, 3},
         0x8136005,
         7,
         " ERROR  7: 8136005h; Hs=0,Nd=0,Pr=0,Un= 1,Ch= 3  SendDCSdata : ",
         "WriteData: canWrite()     READ_TIMEOUT..............!"},
        {{0x10001, 0, 0, 0, 0, 0},
         0x10001,
         8,
         " ERROR  8: 10001h; Hs=0,Nd=0,Pr=0,Un= 0,Ch= 0  InitDCShost : ",
         " Unknown_Hardware_Oper_Code "},
        {{0x8f101, 0, 0, 0, 0, 0},
         0xa3601,  // not the recorded code: the address is still the last recorded one
         9,
         " ERROR  9: a3601h; Hs=0,Nd=0,Pr=0,Un= 0,Ch= 0  Action Error: ",
         " Function Code is unknown "},
        {{0x48a01, 0, 0, 1, 2, 0},
         0x48a01,
         10,
         " ERROR 10: 48a01h; Hs=0,Nd=0,Pr=1,Un= 2,Ch= 0  Unknown Funct ",
         ""},
        // Warnings print the warning count, whatever num is, and have no message.
        {{0x10002, 0, 0, 0, 0, 0},
         0x10002,
         42,
         " WARNING  1: 10002h; Hs=0,Nd=0,Pr=0,Un= 0,Ch= 0  SKIPped CHANs ",
         ""},
        {{0x10002, 0, 0, 0, 0, 0},
         0x14002,
         42,
         " WARNING  1: 14002h; Hs=0,Nd=0,Pr=0,Un= 0,Ch= 0  Thread TimeOut",
         ""},
        {{0x10002, 0, 0, 0, 0, 0},
         0x8f102,
         42,
         " WARNING  1: 8f102h; Hs=0,Nd=0,Pr=0,Un= 0,Ch= 0  Unknown Funct ",
         ""},
        // Kinds 0 and 3 have no header and no name.
        {{0x136007, 0, 0, 0, 1, 0}, 0x136007, 1, "", ""},
        {{0, 0, 0, 0, 0, 0}, 0, 1, "", ""},
    };
    for (const StringsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.Code);
        // Resetting the record keeps one case's address and warning count out of the next, which
        // is why every warning case prints WARNING  1.
        ErrorRecord = ErrorRecordRec{};
        const Recorded& r = c.Before;
        if (r.Code != 0) SetDCSerror(r.Code, r.Hs, r.Nd, r.Pr, r.Un, r.Ch);
        // Nd=99 prints as it stands while Un and Ch are padded to two places, as in Un= 3 and Ch=
        // 7.
        EXPECT_EQ(Text(c.Code, c.Num, kTextHeader), c.Header);
        // 0x136005 gives the 25-character table text, a space and a status text; 0x12001 gives its
        // table text alone, and kinds 0 and 3 give an empty line.
        EXPECT_EQ(Text(c.Code, c.Num, kTextMessage), c.Message);
    }
}

// Each level is past its range (Hs 3, Nd 9, Pr 5, Un 39, Ch 70), and each prints as 99 instead of
// its value.
TEST_F(GetErrorStringsTest, OutOfRangeLevelsPrintAs99) {
    SetDCSerror(0x19001, 3, 9, 5, 39, 70);
    EXPECT_EQ(Text(0x19001, 1, kTextHeader),
              " ERROR  1: 19001h; Hs=99,Nd=99,Pr=99,Un=99,Ch=99  InitDCSunit : ");
}

// Only kTextHeader and kTextMessage write; modes 0, 3 and -1 still return 0.
TEST_F(GetErrorStringsTest, OtherModesLeaveTheBufferAsItWas) {
    char out[124] = "unchanged";
    for (int32_t mode : {0, 3, -1}) {
        EXPECT_EQ(GetErrorStrings(0x19001, 1, mode, out, sizeof out), 0);
        EXPECT_STREQ(out, "unchanged");
    }
}

TEST_F(GetErrorStringsTest, TextIsCutToTheBuffer) {
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    char out[16];
    std::memset(out, 'x', sizeof out);
    // A size of 10 allows nine characters and the terminator, so byte 10 keeps its 'x'.
    GetErrorStrings(0x19001, 3, kTextHeader, out, 10);
    EXPECT_STREQ(out, " ERROR  3");
    EXPECT_EQ(out[10], 'x');
    // A size of 12 keeps 11 characters of the message, trailing space included.
    GetErrorStrings(0x136005, 3, kTextMessage, out, 12);
    EXPECT_STREQ(out, "Unit Write ");
    GetErrorStrings(0x19001, 3, kTextHeader, nullptr, 0);  // no buffer: nothing written
}

// Each code is built as proc << 12 | kind with proc stepping by 4 up to 252. Error and warning
// names are always 15 characters, only error names can be known, and driver warnings get an empty
// name.
TEST(GetProcedureName, NamesAreFifteenCharactersAndKnownOnlyForErrors) {
    for (uint32_t proc = 0; proc < 256; proc += 4) {
        ProcedureName error = GetProcedureName(proc << 12 | KindError);
        EXPECT_EQ(std::strlen(error.Name), 15u);
        EXPECT_EQ(error.Known == 1, std::strcmp(error.Name, " Unknown Funct ") != 0);
        ProcedureName warning = GetProcedureName(proc << 12 | KindWarning);
        EXPECT_EQ(std::strlen(warning.Name), 15u);
        EXPECT_EQ(warning.Known, 0);
        EXPECT_STREQ(GetProcedureName(proc << 12 | KindDriverWarning).Name, "");
    }
    // Known names keep their own spacing inside the 15 characters, as in ' SetDCSdata  : '.
    EXPECT_STREQ(GetProcedureName(0x20001).Name, "WriteDCSstate: ");
    EXPECT_STREQ(GetProcedureName(0x88001).Name, " SetDCSdata  : ");
    EXPECT_STREQ(GetProcedureName(0xb4001).Name, " Scan TimeOut: ");
}

class GetEventStringsTest : public test::EngineTest {};

TEST_F(GetEventStringsTest, LinesOfTheLastEvent) {
    EventAddr = AddrWords{0, 0, 1, 2, 5};
    EventData = 0x5a;
    EventStat = 0x8c;
    char out[124] = "unchanged";
    // Mode 3 writes nothing; the header takes the event and scan numbers passed in and the levels
    // from EventAddr.
    GetEventStrings(4, 17, 3, out, sizeof out);
    EXPECT_STREQ(out, "unchanged");
    GetEventStrings(4, 17, kTextHeader, out, sizeof out);
    EXPECT_STREQ(out, " EVENT  4 in 17-th Scan:  Hs=0,Nd=0,Pr=1,Un= 2,Ch= 5 ");
    GetEventStrings(4, 17, kTextMessage, out, sizeof out);
    EXPECT_STREQ(out, " Data = 5Ah; Stat = 8Ch ");
    // Data and status print in hex right-aligned to two places and widen when needed: 0x3 gives '
    // 3' and 0x1234 gives '1234'.
    EventData = 0x3;
    EventStat = 0x1234;
    GetEventStrings(4, 17, kTextMessage, out, sizeof out);
    EXPECT_STREQ(out, " Data =  3h; Stat = 1234h ");
}

}  // namespace
}  // namespace tavrin
