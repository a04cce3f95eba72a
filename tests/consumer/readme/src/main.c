/* The README's firmware: the quoted include finds src/adc_table.h, the
   committed copy, before the generated header. */
#include <stdio.h>

#include "adc_table.h"

extern const unsigned char pwm_table[256];

int main(void) {
  printf("adc %u pwm %u\n", (unsigned)adc_table[128], (unsigned)pwm_table[255]);
  return 0;
}
