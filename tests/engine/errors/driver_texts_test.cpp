/*
 * Checks HwErrorText byte for byte. A code is built as category << 20 | 0x36000 | low, and for a
 * category with a table the low byte picks a row. A low byte without a row gives "
 * Unknown_Driver_Operat_Error", while a category without a table gives "
 * Unknown_Hardware_Oper_Code ". TextOf also checks that exactly kHwErrorTextBytes are written,
 * with the terminator last.
 */
#include "engine/errors/driver_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavrin {
namespace {

struct TextCase {
    // low is the low byte of the code that selects this row.
    uint32_t low;
    const char* text;
};

std::string TextOf(ErrorCode code) {
    // Four spare bytes after the text, all 'x', catch a write past kHwErrorTextBytes.
    char out[kHwErrorTextBytes + 4];
    std::memset(out, 'x', sizeof out);
    HwErrorText(code, out);
    EXPECT_EQ(out[kHwErrorTextBytes - 1], '\0') << std::hex << code;
    EXPECT_EQ(out[kHwErrorTextBytes], 'x') << "wrote past the text";
    // The text is copied without its terminator. A text that ends early keeps its NUL inside the
    // string and so fails the comparison.
    return std::string(out, kHwErrorTextBytes - 1);
}

// Every row of a category, plus the rows it lacks answering the unknown text.
void ExpectCategory(uint32_t category, const std::vector<TextCase>& rows) {
    // All 256 low bytes are tried, so a stray row at an unlisted byte is caught as well.
    for (uint32_t low = 0; low < 256; ++low) {
        const char* want = " Unknown_Driver_Operat_Error";
        for (const auto& r : rows) {
            if (r.low == low) want = r.text;
        }
        // For category 0x01 and low 5 this is 0x136005, the code that is also checked by its
        // number further down.
        ErrorCode code = category << 20 | 0x36000 | low;
        EXPECT_EQ(TextOf(code), want) << std::hex << code;
    }
}

// The rows sit at every fourth low byte from 1 to 145, plus 241.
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
    {145, " Frame_too_short_for_reading"},
    {241, " Create_Mutex_failed.......!"},
};

TEST(HwErrorText, CanBackEndCategoriesByteForByte) {
    std::vector<TextCase> rows = kCanRows;
    ExpectCategory(0x01, rows);
    ExpectCategory(0x02, rows);
    // Category 0x04 differs from 0x01 and 0x02 only in row 129.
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
    // Category 0x82 has rows 1 to 49 in steps of 4, and 0x88 is checked with the same rows minus
    // the last.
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
    // These codes carry no 0x36000 bits and none of these categories has a table, so low 5 gives
    // the hardware text.
    for (uint32_t category : {0x00u, 0x03u, 0x08u, 0x20u, 0x40u, 0x80u, 0xFFu}) {
        EXPECT_EQ(TextOf(category << 20 | 0x5), " Unknown_Hardware_Oper_Code ") << category;
    }
    EXPECT_EQ(TextOf(0x136005), " Function_Timeout..........!");
    EXPECT_EQ(TextOf(0x436081), " Chan_Numb_don't_equal_64,65");
    EXPECT_EQ(TextOf(0x136081), " Chan_Number_don't_equal_0,1");
    // Low byte 7 falls between rows, so category 0x01 answers with the unknown driver text.
    EXPECT_EQ(TextOf(0x136007), " Unknown_Driver_Operat_Error");
    // 0x8100031 and 0x8200031 have low byte 0x31, which is 49, without the 0x36000 bits. 0x81 has
    // no row 49, but 0x82 does.
    EXPECT_EQ(TextOf(0x8100031), " Unknown_Driver_Operat_Error");
    EXPECT_EQ(TextOf(0x8200031), " NO_WAIT_MESS_IN_READ_QUEUE!");
}

}  // namespace
}  // namespace tavrin
