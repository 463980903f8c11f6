// The data and status operations. "Write" and "Read" work on the tables only;
// "Send" and "Take" check that node, port, unit and channel are ready and allow
// the access, call the back end of the keyword dispatch, and finish on the
// tables. Each returns 0 or an ErrorCode, recorded at the caller's address
// (h, n, p, u, c); TakeDCSdata also returns -(d + 1) when the device delivered
// channel d of the same unit instead.
#pragma once

#include <cstdint>

namespace tavrin {

// Out words of the status and data reads: the executor's reply words, the
// channel start-up's readings, and SendDCSstate's read of the old word.
extern uint32_t StatusWord;  // 64 at load
extern uint32_t RawValue;

// Both words back to their load values.
void ResetDataOps();

// value into the channel's Csts, or with c = 99 into the unit's Usts. No checks.
int WriteDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t value);
// Low 16 bits of v into bits 16-31 of the channel's Csts (and StatusKeep), then
// to the device.
int SendDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t v);
// Device status merged into Csts; the whole word out (0 on a device failure).
int TakeDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* status);
// A state word out of the tables: the port's Psts with u = 99 (nodes 1 and 2),
// the unit's Usts with c = 99, else the channel's Csts. No checks.
int ReadDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* status);

// value into the channel's data image.
int WriteDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t value);
// WriteDCSdata, then to the device.
int SendDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t value);
// Device value into the image, the raw value out, the limit class set from the
// converted value.
int TakeDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* raw);
// The raw value out of the image; no conversion, no class.
int ReadDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* raw);

// The zero-terminated text into the first value byte of channels c, c + 1, ...
// up to its zero (written too), never past channel 64. No back end.
int MoveDCSstring(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, const char* text);

}  // namespace tavrin
