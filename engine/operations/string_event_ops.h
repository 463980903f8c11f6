// The string and event operations. Strings travel through the buffers
// SendString and TakeString (at most 67 characters and the zero); the back ends
// are always called with channel 0. WaitDCSevent asks a channel's back end for
// an event and hands out the value and status word of a channel that holds a
// new event value; with all five address parts 100 it takes the next entry of
// the event watch list instead.
#pragma once

#include <cstdint>

namespace tavrin {

// The next EventWatchTable entry of a list-mode WaitDCSevent; the first call of
// the process starts it at 0.
extern int32_t EventWatchCursor;
// Event values delivered since load.
extern uint32_t EventCount;

// The cursor back to its state at load, and the count of delivered events to 0.
void ResetEventOps();

// text (zero-terminated) into SendString, then to the device.
int SendDCSstring(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, const char* text);
// A text from the device into TakeString and, on success, into out (at least
// kStringBytes bytes; nothing is copied when out is TakeString itself).
int TakeDCSstring(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, char* out);
// value and status are 0 unless an event value is delivered.
int WaitDCSevent(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* value,
                 uint32_t* status);

// The string exports' work, on a caller's text buffer of `size` bytes (at
// least 61, so that a 60-character text and its zero fit): it gets the error
// text of a failure; the taken text comes out without double quotes.
int SendCallerString(int32_t h, int32_t n, int32_t p, int32_t u, char* text, int size);
int TakeCallerString(int32_t h, int32_t n, int32_t p, int32_t u, char* text, int size);

}  // namespace tavrin
