/* The library's use of the generated header, which it also passes on. */
#include "adc_table.h"

unsigned adc_last(void) { return adc_table[255]; }
