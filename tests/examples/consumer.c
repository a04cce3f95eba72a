/* A small program that uses a table zp5 wrote: it prints every entry, one a
   line, so that the test can check the compiler read the same 256 entries
   the rows show. Compiled as C and as C++.

   ZP5_TABLE_HEADER    the header to include, as a quoted include name: the
                       one that declares a table compiled on its own, or the
                       generated header that defines it
   ZP5_TABLE           the table's name
   ZP5_TABLE_IS_TABLE  defined when the header is the generated table: it is
                       then included twice, which only an include guard
                       survives */
#include <stdio.h>

#include ZP5_TABLE_HEADER
#ifdef ZP5_TABLE_IS_TABLE
#include ZP5_TABLE_HEADER
#endif

/* Fails to compile unless the table has exactly 256 entries. */
typedef char zp5_table_has_256_entries[sizeof ZP5_TABLE / sizeof ZP5_TABLE[0] == 256 ? 1 : -1];

int main(void) {
  unsigned a;
  for (a = 0; a < 256; ++a) {
    printf("%u\n", (unsigned)ZP5_TABLE[a]);
  }
  return 0;
}
