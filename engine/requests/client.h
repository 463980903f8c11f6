// The client side of a request: builds RequMess, runs server cycles until the
// reply is there or half the host time-out has passed, checks the reply and
// takes its contents over. SetGetByAddress is the work of SetGetByAddress_D.
#pragma once

#include <cstdint>

namespace tavrin {

// The client's copies of system values, refreshed from host replies.
extern int32_t HostTimeout;      // 5 at load: request time-out in seconds; the wait lasts half
extern int32_t ClientHostParam;  // 1 at load
extern int32_t FirstCallFlag;    // 0 before the first SetGetByAddress_D call, 1 after its
                                 // set-up, 2 once a request has been taken

// The three words back to their load values.
void ResetClient();

// One request by function code and address: value, status word and error code
// out; returns the error code. A negative code is used by its absolute value
// and makes ReadAll a ReadAllLim. Codes 160, 164 and 168 and SystInfo data of
// 10 and above are answered here without a request.
int32_t SetGetByAddress(const int32_t* host, const int32_t* node, const int32_t* port,
                        const int32_t* unit, const int32_t* chan, const int32_t* code,
                        const int32_t* data, float* value, uint32_t* status, int32_t* error);

// Builds RequMess for the address, code and data and sends it. Every level
// must fit its message byte (0-255), else 0x8c101. Code 144 sends ReadAll and
// then writes a scan-history record, -144 sends ReadAllLim; code 64 carries
// SendString as its string block.
int32_t ClientRequest(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                      int32_t code, int32_t data);

// Stamps the request, waits for the reply (server cycles on the monotonic
// clock, at most HostTimeout / 2 whole seconds) and takes the reply over.
int32_t ClientSendRequMess(int32_t code);

// Checks that the reply echoes the address and code, and gives its reply word;
// also takes over TakeStri's text and WaitEvnt's event. 0x8e601 when the reply
// does not echo the request.
int32_t CheckRespMess(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                      int32_t code, uint32_t* word);

}  // namespace tavrin
