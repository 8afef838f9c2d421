/* remove: deletes the file of that name (BDOS delete). */
#include <z80link.h>

#include "streams.h"

int remove(const char* name) {
  unsigned char fcb[__FCB_SIZE];
  if (__fcbname(fcb, name)) return -1;
  return bdos(__BDOS_DELETE, (unsigned int)fcb) == 0xFF ? -1 : 0;
}
