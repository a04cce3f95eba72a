/* offset.h: the correction offsets, +64 falling to -63.5 over 256 steps, as
   bytes: read an entry through int8_t to get its signed offset. zp5 writes
   the definition, offset.c, from zp5.ini. */
#ifndef OFFSET_H
#define OFFSET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const uint8_t offset_table[256];

#ifdef __cplusplus
}
#endif

#endif /* OFFSET_H */
