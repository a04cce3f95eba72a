/* A small program that uses a table zp5 wrote: it includes the generated file
   and prints every entry, one a line, so that the test can check the compiler
   read the same 256 entries the rows show. Compiled as C and as C++.

   ZP5_TABLE_FILE       the generated file, as a quoted include name
   ZP5_TABLE_IS_HEADER  defined when that file is a header: it is then
                        included twice, which only an include guard survives */
#include <stdio.h>

#include ZP5_TABLE_FILE
#ifdef ZP5_TABLE_IS_HEADER
#include ZP5_TABLE_FILE
#endif

/* Fails to compile unless the table has exactly 256 entries. */
typedef char zp5_table_has_256_entries[sizeof ZP5 / sizeof ZP5[0] == 256 ? 1 : -1];

int main(void) {
  unsigned a;
  for (a = 0; a < 256; ++a) {
    printf("%u\n", (unsigned)ZP5[a]);
  }
  return 0;
}
