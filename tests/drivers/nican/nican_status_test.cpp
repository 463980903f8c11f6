#include "drivers/nican/nican_status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(NIcanStatusCheck, ReducesStatusWordsToIndexes) {
    struct Case {
        uint32_t status;
        int index;
    };
    const Case cases[] = {
        {0x00000000, 0},   {0x80000001, 5},   {0x00000001, 6},   {0x80010001, 9},
        {0x00010001, 10},  {0x80020001, 13},  {0x3FFF0001, 14},  {0x80120002, 17},
        {0x00000002, 18},  {0x80000003, 21},  {0x80010003, 25},  {0x00020003, 30},
        {0x80030003, 33},  {0x00000004, 38},  {0x80000005, 0},   {0x00000005, 0},
        {0x40000005, 0},   {0x80010005, 41},  {0x00070005, 42},  {0x80000006, 45},
        {0x00000007, 50},  {0x80000008, 53},  {0x80010008, 57},  {0x00020008, 62},
        {0x80090008, 65},  {0x00000009, 69},  {0x80000009, 69},  {0x00040009, 69},
        {0x8000000A, 73},  {0x0000000A, 74},  {0x80010101, 77},  {0x80030101, 85},
        {0x00030101, 86},  {0x80060101, 97},  {0x00050101, 94},  {0x80000101, 101},
        {0x80070101, 101}, {0x8000FFFF, 105}, {0x0005FFFF, 106}, {0x80000000, 109},
        {0x00030000, 110}, {0x40000000, 110}, {0x80000102, 109}, {0x0000000B, 110},
        {0x40000001, 6},   {0xC0000001, 5},   {0xFFFFFFFF, 105},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NIcanStatusCheck(c.status, "label"), c.index) << std::hex << c.status;
    }
}

struct TextCase {
    uint32_t low;
    const char* text;
};

std::string TextOf(ErrorCode code) {
    char out[kHwErrorTextBytes + 4];
    std::memset(out, 'x', sizeof out);
    HwErrorText(code, out);
    EXPECT_EQ(out[kHwErrorTextBytes - 1], '\0') << std::hex << code;
    EXPECT_EQ(out[kHwErrorTextBytes], 'x') << "wrote past the text";
    return std::string(out, kHwErrorTextBytes - 1);
}

// Every row of a category, plus the rows it lacks answering the unknown text.
void ExpectCategory(uint32_t category, const std::vector<TextCase>& rows) {
    for (uint32_t low = 0; low < 256; ++low) {
        const char* want = " Unknown_Driver_Operat_Error";
        for (const auto& r : rows) {
            if (r.low == low) want = r.text;
        }
        ErrorCode code = category << 20 | 0x36000 | low;
        EXPECT_EQ(TextOf(code), want) << std::hex << code;
    }
}

const std::vector<TextCase> kCanRows = {
    {1, " Does_not_driver_error.....!"},   {5, " Function_Timeout..........!"},
    {9, " Watchdog_Timeout..........!"},   {13, " Unknown_Timeout...........!"},
    {17, " NC_Driver_error...........!"},  {21, " Invalid_Obj_name_syntax...!"},
    {25, " Inval_Netw_Interf_Obj_Name!"},  {29, " Invalid_CAN_Object_name...!"},
    {33, " Unknown_object_name_error.!"},  {37, " Invalid_Operation_Parameter"},
    {41, " Inval_low_16_bits_of_AttrID"},  {45, " Object_is_already_open....!"},
    {49, " Object_not_stopped_when_set"},  {53, " Write_queue_overflow......!"},
    {57, " Read_Queue_Overflow.......!"},  {61, " Overflow_in_CAN_chip......!"},
    {65, " Unknown_Overflow..........!"},  {69, " Data_just_read_were_old...!"},
    {73, " Not_supported.............!"},  {77, " CAN_communication:_stuff..!"},
    {81, " CAN_communication:_form...!"},  {85, " CAN_communication:_acknowl!"},
    {89, " CAN_communication:_bit_1..!"},  {93, " CAN_communication:_bit_0..!"},
    {97, " CAN_communication:_crc....!"},  {101, " CAN_communication:_unknown!"},
    {105, " SIMPANLZ_queue_overflow...!"}, {109, " Unknown_status............!"},
    {113, " Can't_find_Unit_by_Name...!"}, {117, " Guard_Mode_don't_equal_30h!"},
    {121, " Csts[]_is_not_10,_20_or_30h"}, {125, " Csts[]_is_not_04,_08_or_0Ch"},
    {129, " Chan_Number_don't_equal_0,1"}, {133, " CanNmtServGlobal():_is Err."},
    {137, " Can't_get_Desirable_State.!"}, {141, " CanBoxWrite():_failure....!"},
    {241, " Create_Mutex_failed.......!"},
};

TEST(HwErrorText, CanBackEndCategoriesByteForByte) {
    std::vector<TextCase> rows = kCanRows;
    ExpectCategory(0x01, rows);
    ExpectCategory(0x02, rows);
    for (auto& r : rows) {
        if (r.low == 129) r.text = " Chan_Numb_don't_equal_64,65";
    }
    ExpectCategory(0x04, rows);
}

TEST(HwErrorText, Category81ByteForByte) {
    ExpectCategory(0x81, {
                             {1, " Does_not_driver_error.....!"},
                             {5, " READ_TIMEOUT..............!"},
                             {9, " WRITE_TIMEOUT.............!"},
                             {13, " WRITE_ERROR...............!"},
                             {17, " CONTR_OFF_BUS.............!"},
                             {21, " CONTR_BUSY................!"},
                             {25, " CONTR_WARN................!"},
                             {29, " NO_ID_ENABLED.............!"},
                             {33, " ID_ALREADY_ENABLED........!"},
                             {37, " ID_NOT_ENABLED............!"},
                             {41, " INVALID_FIRMWARE..........!"},
                             {45, " MESSAGE_LOST..............!"},
                         });
}

TEST(HwErrorText, Categories82And88ByteForByte) {
    std::vector<TextCase> rows = {
        {1, " Does_not_driver_error.....!"},  {5, " NTCAN_RX_TIMEOUT..........!"},
        {9, " NTCAN_TX_TIMEOUT..........!"},  {13, " NTCAN_TX_ERROR............!"},
        {17, " NTCAN_CONTR_OFF_BUS.......!"}, {21, " NTCAN_CONTR_BUSY..........!"},
        {25, " NTCAN_CONTR_WARN..........!"}, {29, " NTCAN_NO_ID_ENABLED.......!"},
        {33, " NTCAN_ID_ALREADY_ENABLED..!"}, {37, " NTCAN_ID_NOT_ENABLED......!"},
        {41, " NTCAN_INVALID_FIRMWARE....!"}, {45, " NTCAN_MESSAGE_LOST........!"},
        {49, " NO_WAIT_MESS_IN_READ_QUEUE!"},
    };
    ExpectCategory(0x82, rows);
    rows.pop_back();  // 49 is a row of 0x82 only
    ExpectCategory(0x88, rows);
}

TEST(HwErrorText, OtherCategoriesAndTheDocumentedCodes) {
    for (uint32_t category : {0x00u, 0x03u, 0x08u, 0x20u, 0x40u, 0x80u, 0xFFu}) {
        EXPECT_EQ(TextOf(category << 20 | 0x5), " Unknown_Hardware_Oper_Code ") << category;
    }
    EXPECT_EQ(TextOf(0x136005), " Function_Timeout..........!");
    EXPECT_EQ(TextOf(0x436081), " Chan_Numb_don't_equal_64,65");
    EXPECT_EQ(TextOf(0x136081), " Chan_Number_don't_equal_0,1");
    EXPECT_EQ(TextOf(0x136007), " Unknown_Driver_Operat_Error");
    EXPECT_EQ(TextOf(0x8100031), " Unknown_Driver_Operat_Error");
    EXPECT_EQ(TextOf(0x8200031), " NO_WAIT_MESS_IN_READ_QUEUE!");
}

}  // namespace
}  // namespace tavrin
