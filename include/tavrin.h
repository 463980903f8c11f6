/* The engine's exports: plain C functions, each returning an int status
 * (0 success, otherwise an error code) and passing results through pointers. */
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

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_H */
