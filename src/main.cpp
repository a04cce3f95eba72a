// zp5: writes a C table of 256 eight-bit entries spread linearly between two
// numbers, as zp5.ini in the current directory describes. Arguments are
// ignored.
#include "driver.h"
#include "system_host.h"

int main() { return zp5::RunZP5(zp5::GetSystemHost()).status; }
