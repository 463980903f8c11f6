/* The engine's exports: plain C functions, each returning an int status
 * (0 success, otherwise an error code) and passing results through pointers.
 *
 * Threads: the engine keeps one instance of its state per process, so every
 * export takes one process-wide lock for its whole call and calls from several
 * threads run one at a time. Short calls are served as a plain mutex serves
 * them; a call that has waited about a millisecond goes before the calls that
 * came after it, so a thread that repeats a long call keeps another thread's
 * call out for about one of its calls. A call that waits holds the lock while
 * it waits, and every other thread's call waits with it: the client's wait for
 * its reply (SetGetByAddress_D runs server cycles until the reply is there or
 * its time-out, more than half the host time-out, has passed: a SystStat 76
 * on a system that is down waits that long), a debug screen waiting for its
 * key, a script's or a driver's pause.
 * A caller whose several calls belong together (the bridge's script
 * functions) holds the lock across them with LockEngine_D and UnlockEngine_D.
 * The snapshot reads ScanChan and GrupChan read the reply of the process's
 * last request: a host whose threads use them makes the ReadAll and its reads
 * inside one LockEngine_D pair. Likewise the address list of
 * ListAddressesByBroadName_D, which GetAddressFromList_D reads, is one list for
 * the whole process: a threaded host makes the listing and its reads inside
 * one pair. */
#ifndef TAVRIN_H
#define TAVRIN_H

#include <stdint.h>

#if defined(__GNUC__)
#define TAVRIN_EXPORT __attribute__((visibility("default")))
#else
#define TAVRIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Takes the engine's lock for the calling thread, as every export does for its
 * own call, and keeps it until the matching UnlockEngine_D: the exports this
 * thread calls meanwhile go on without waiting, and other threads' calls wait.
 * Nested pairs are counted. Returns 0.
 * A thread that ends while it holds the lock lets go of all its holds at its
 * end (its exports have all returned by then, so the engine's state is whole),
 * and the other threads go on. A thread started later never holds what an
 * ended thread held, even where it is given that thread's id.
 * fork: in the child only the forking thread lives on. If that thread held the
 * lock it goes on holding it, and its UnlockEngine_D lets go as usual; if
 * nobody held it, the child calls the exports as usual; if another thread held
 * it, it stays held in the child, as a mutex does, and every export waits for
 * good there. */
TAVRIN_EXPORT int32_t LockEngine_D(void);
/* Lets go of one LockEngine_D of the calling thread. Returns 0, or 1 (and does
 * nothing) when the calling thread holds no LockEngine_D. */
TAVRIN_EXPORT int32_t UnlockEngine_D(void);

/* Size of the text buffer a caller passes to the text exports: 123 characters
 * and the terminating zero. The texts are cut to fit; none of the error and
 * event texts needs more than 80 bytes. */
#define TAVRIN_TEXT_BUFFER_BYTES 124

/* Error texts of `code`: mode 1 the header line with `num` and the procedure
 * name (and one record in the error history file), mode 2 the message line with
 * the driver status text. Any other mode leaves `text` as it was. Returns 0. */
TAVRIN_EXPORT int32_t GetErrorStrings_D(uint32_t code, int32_t num, int32_t mode, char* text);

/* The error record, as the engine keeps it: the last recorded code and its
 * packed address (the one GetErrorStrings_D prints), and the numbers of errors
 * and of warnings recorded since the library was loaded. Every failure of an
 * operation is recorded, also those a script line does not return; a repeat
 * of the last failure at the same address is not recorded again, so it leaves
 * these four as they were. `reports` counts every failure reported to the
 * record, repeats included (modulo 2^32): a host that reads it before and
 * after a call sees whether the call reported a failure, a repeat too. Null
 * pointers are skipped. Returns 0. */
TAVRIN_EXPORT int32_t GetErrorRecord_D(uint32_t* lastCode, uint32_t* lastAddr, int32_t* errors,
                                       int32_t* warnings, uint32_t* reports);

/* Texts of the last delivered event: mode 1 the line with the event number `a`,
 * the scan number `b` and the event's address, mode 2 its data and status.
 * Any other mode leaves `text` as it was. Returns 0. */
TAVRIN_EXPORT int32_t GetEventStrings_D(int32_t a, int32_t b, int32_t mode, char* text);

/* Random test data: the mean of in[1] draws from 0 to in[0], plus the offset
 * in[2], into *out (-1 when it is not below in[0]); returns in[0]. */
TAVRIN_EXPORT int32_t RandomInteger_D(int32_t in[3], int32_t* out);
/* 32 such values for max in[0], samples in[1] and the offsets in[2..33]; an
 * offset at or above max is replaced by a spread around 0. Returns in[0]. */
TAVRIN_EXPORT int32_t Random32integers_D(int32_t in[34], int32_t out[32]);
/* The four integer / float mailbox words, in order (null pointers skipped). Return 0. */
TAVRIN_EXPORT int32_t CopyIntegers_D(int32_t* a, int32_t* b, int32_t* c, int32_t* d);
TAVRIN_EXPORT int32_t CopyFloats_D(float* a, float* b, float* c, float* d);

/* Console debug screens: show n and four values until a key is pressed.
 * ShowIntegers_D returns n; ShowFloats_D returns n truncated toward zero
 * (INT32_MIN for NaN and values outside the int range). Without a terminal
 * they show nothing and return at once. */
TAVRIN_EXPORT int32_t ShowIntegers_D(int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4);
TAVRIN_EXPORT int32_t ShowFloats_D(float n, float f1, float f2, float f3, float f4);

/* Converts `raw` by formula `kind` with the coefficients c-h, full scale `fs`
 * and reference reading `refRaw` (kind 10), and classes the value against limit
 * set `set` (0 ok, 1 alarm, 2 warning). The first successful call reads
 * "Cnf_Limi.txt" from the current directory; while it cannot be opened the
 * result is 0x12401 and the outputs are untouched. Otherwise returns 0. */
TAVRIN_EXPORT int32_t RawToPhysLimits_D(int32_t raw, int32_t refRaw, int32_t kind, float c,
                                        float d, float e, float f, float g, float h, float fs,
                                        int32_t set, float* value, int32_t* limitClass);

/* Sends the zero-terminated text in `text` (double quotes removed, cut to 60
 * characters) to unit (h, n, p, u), channel 0. On failure `text` is overwritten
 * with " SENDING STRING ERROR: %xh " and the code. Returns 0 or the code. */
TAVRIN_EXPORT int32_t SendDCSstring_D(int32_t h, int32_t n, int32_t p, int32_t u, char* text);

/* Takes a text from unit (h, n, p, u), channel 0, into `text` (double quotes
 * removed, at most 60 characters), or on failure " TAKING  STRING ERROR: %xh "
 * with the code. Returns 0 or the code. */
TAVRIN_EXPORT int32_t TakeDCSstring_D(int32_t h, int32_t n, int32_t p, int32_t u, char* text);

/* One request by function code and channel address (host, node, port, unit,
 * channel). Returns the error code, also written to *error; *value and *status
 * receive the request's value and status word. A negative code is used by its
 * absolute value (for ReadAll, 144, it reads the limit classes instead). */
TAVRIN_EXPORT int32_t SetGetByAddress_D(int32_t* host, int32_t* node, int32_t* port,
                                        int32_t* unit, int32_t* chan, int32_t* code,
                                        int32_t* data, float* value, uint32_t* status,
                                        int32_t* error);

/* Reads and executes the next line of the control script at `path` (the path
 * is used when the script is opened; later calls go on with the open file).
 * `out` (at least 68 bytes) receives the taken text on a TakeStri line;
 * *line receives the number of lines read since the script was opened. */
TAVRIN_EXPORT int32_t MakeNextControl_D(char* path, char* out, int32_t* line);

/* Channel names. Every name lookup reads "Cnf_Chan.txt" in the current
 * directory anew; the host need not be initialised. A channel's name is the
 * five name words of its line, joined by dots. Codes are returned, not
 * recorded; a missing text or output pointer gives 0xac001 and changes nothing. */

/* Size of the caller's name buffer of GetNameByAddress_D: 59 characters and
 * the terminating zero; a longer name is cut to fit. */
#define TAVRIN_NAME_BUFFER_BYTES 60

/* The address of the channel named `name` (the whole name, case counts), or
 * 0, 0, 0, 99, 99 when no channel line carries it (result 0). On failure the
 * five outputs are 99 and the result is the code (0x12501: no channel file). */
TAVRIN_EXPORT int32_t GetAddressByName_D(const char* name, int32_t* host, int32_t* node,
                                         int32_t* port, int32_t* unit, int32_t* chan);

/* The name of the channel at the address into `name` (TAVRIN_NAME_BUFFER_BYTES
 * bytes). When no channel line carries the address, or on failure, `name` is
 * left as it was. Returns 0 or the code. */
TAVRIN_EXPORT int32_t GetNameByAddress_D(int32_t host, int32_t node, int32_t port, int32_t unit,
                                         int32_t chan, char* name);

/* Lists the addresses of every channel whose name matches `pattern`, in file
 * order (at most 2112), and puts their number into *count. The pattern has
 * five parts split at the first four dots; each part and name word is taken as
 * its letters and its number (its digits): a part matches when both are equal,
 * or when the letters are equal and the part's number is 100; "All5", "All4",
 * "All3", "All2" and "All1" match any word in parts 1 to 5. Returns 0, 1 for a
 * pattern of more than 380 characters (empty list), or the code (empty list). */
TAVRIN_EXPORT int32_t ListAddressesByBroadName_D(const char* pattern, int32_t* count);

/* Entry `index` of the last list (the process's one list, made by the last
 * ListAddressesByBroadName_D of any thread) into the five outputs; 1 (outputs
 * untouched) for an index outside the list. */
TAVRIN_EXPORT int32_t GetAddressFromList_D(int32_t index, int32_t* host, int32_t* node,
                                           int32_t* port, int32_t* unit, int32_t* chan);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_H */
