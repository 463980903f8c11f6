/*
 * Turns the low byte of a back-end error code into a fixed driver status text. DriverTextOf picks
 * a table by the code's category and handles index 129 apart for the CAN categories. When no row
 * matches it falls back to an unknown-driver text, and for a category with no table to an
 * unknown-operation text. HwErrorText copies the chosen text, with its terminator, into the
 * caller's buffer.
 */
#include "engine/errors/driver_texts.h"

#include <cstring>
#include <iterator>

namespace tavrin {

namespace {

// Low is the whole low byte, index shifted into bits 2-7 with kind bits 0-1; e.g. index 1 as an
// error is 1 << 2 | 1 = 5, the Function_Timeout row.
struct TextRow {
    uint8_t Low;
    const char* Text;
};

// Categories 0x01, 0x02 and 0x04 (the CAN back ends and the simulator); low
// byte 129 differs between them and is chosen apart.
constexpr TextRow kCanTexts[] = {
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
    {133, " CanNmtServGlobal():_is Err."}, {137, " Can't_get_Desirable_State.!"},
    {141, " CanBoxWrite():_failure....!"}, {145, " Frame_too_short_for_reading"},
    {241, " Create_Mutex_failed.......!"},
};
// Texts for low byte 129, which kCanTexts lacks; CatVorq takes the second, CatTrunvalex and
// CatSimulator the first.
constexpr const char* kChanNumberText = " Chan_Number_don't_equal_0,1";
constexpr const char* kChanNumberTextVorq = " Chan_Numb_don't_equal_64,65";

// Category 0x81.
constexpr TextRow kCat81Texts[] = {
    {1, " Does_not_driver_error.....!"},  {5, " READ_TIMEOUT..............!"},
    {9, " WRITE_TIMEOUT.............!"},  {13, " WRITE_ERROR...............!"},
    {17, " CONTR_OFF_BUS.............!"}, {21, " CONTR_BUSY................!"},
    {25, " CONTR_WARN................!"}, {29, " NO_ID_ENABLED.............!"},
    {33, " ID_ALREADY_ENABLED........!"}, {37, " ID_NOT_ENABLED............!"},
    {41, " INVALID_FIRMWARE..........!"}, {45, " MESSAGE_LOST..............!"},
};

// Categories 0x82 and 0x88; the last row (49) belongs to 0x82 only.
constexpr TextRow kCat82Texts[] = {
    {1, " Does_not_driver_error.....!"},  {5, " NTCAN_RX_TIMEOUT..........!"},
    {9, " NTCAN_TX_TIMEOUT..........!"},  {13, " NTCAN_TX_ERROR............!"},
    {17, " NTCAN_CONTR_OFF_BUS.......!"}, {21, " NTCAN_CONTR_BUSY..........!"},
    {25, " NTCAN_CONTR_WARN..........!"}, {29, " NTCAN_NO_ID_ENABLED.......!"},
    {33, " NTCAN_ID_ALREADY_ENABLED..!"}, {37, " NTCAN_ID_NOT_ENABLED......!"},
    {41, " NTCAN_INVALID_FIRMWARE....!"}, {45, " NTCAN_MESSAGE_LOST........!"},
    {49, " NO_WAIT_MESS_IN_READ_QUEUE!"},
};

// Returned for a category that has no table.
constexpr const char* kUnknownOperText = " Unknown_Hardware_Oper_Code ";
// Returned when no row matches; every row's Low ends in kind bits 01, so a warning low byte never
// finds one.
constexpr const char* kUnknownDriverText = " Unknown_Driver_Operat_Error";

// Linear search over the first count rows; count is the whole table unless given.
template <size_t N>
const char* Find(const TextRow (&rows)[N], uint32_t low, size_t count = N) {
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].Low == low) return rows[i].Text;
    }
    return kUnknownDriverText;
}

const char* DriverTextOf(ErrorCode code) {
    // Only the low byte and the category choose the text; e.g. 0x136005 has category 0x01 and low
    // byte 5, which gives Function_Timeout.
    uint32_t low = code & 0xFF;
    switch (CategoryOf(code)) {
        case CatTrunvalex:
        case CatSimulator:
            // Low byte 129 is found by this test, not in the table.
            return low == kIndexChanNumber ? kChanNumberText : Find(kCanTexts, low);
        case CatVorq:
            return low == kIndexChanNumber ? kChanNumberTextVorq : Find(kCanTexts, low);
        case CatSimulatorTree:
            return Find(kCat81Texts, low);
        case CatNtcan2:
            return Find(kCat82Texts, low);
        case CatNtcan3:
            // CatNtcan3 searches every row but the last, so its low byte 49 gives the
            // unknown-driver text.
            return Find(kCat82Texts, low, std::size(kCat82Texts) - 1);
        default:
            return kUnknownOperText;
    }
}

}  // namespace

void HwErrorText(ErrorCode code, char* out) {
    // A copy of kHwErrorTextBytes bytes takes the 28 characters and the terminator; out must hold
    // that many.
    std::memcpy(out, DriverTextOf(code), kHwErrorTextBytes);
}

}  // namespace tavrin
