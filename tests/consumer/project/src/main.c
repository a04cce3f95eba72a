/* Prints the last entry of each generated table and the first of the header
   one, so that the test sees which tables the build compiled in. adc_table.h
   comes through the adc_tables library, which generates it. */
#include <stdio.h>

#include "adc_table.h"

extern const unsigned char pwm_table[256];
extern const unsigned char ramp_table[256];
unsigned adc_last(void);

int main(void) {
  printf("pwm %u ramp %u adc %u %u\n", (unsigned)pwm_table[255], (unsigned)ramp_table[255],
         (unsigned)adc_table[0], adc_last());
  return 0;
}
