/* Prints the last entry of the compiled table and of the included header. */
#include <stdio.h>

#include "adc_table.h"

extern const unsigned char pwm_table[256];

int main(void) {
  printf("pwm %u adc %u\n", (unsigned)pwm_table[255], (unsigned)adc_table[255]);
  return 0;
}
