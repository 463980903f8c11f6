// The server side of one request: reads RequMess, runs the device operation its
// function code selects and writes the reply into RespMess.
#pragma once

#include <cstdint>

namespace tavrin {

// The data word of the last WritData or SendData request.
extern uint32_t DataValue;
void ResetExecutor();

// Executes the pending request. Returns the operation's result: 0, a positive
// ErrorCode (recorded at the request's address and carried in the reply), or
// the negative result TakeDCSdata passes on for a delivered other channel
// (neither recorded nor put into the reply).
int32_t ExecRequMess();

}  // namespace tavrin
