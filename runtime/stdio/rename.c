/* rename: gives a file a new name on its drive (BDOS rename), when the new
   name is free: CP/M itself would make two files of one name. */
#include <z80link.h>

#include "streams.h"

int rename(const char* old_name, const char* new_name) {
  unsigned char fcb[__FCB_SIZE], to[__FCB_SIZE];
  unsigned char i;
  if (__fcbname(fcb, old_name) || __fcbname(to, new_name)) return -1;
  if (to[0] && fcb[0] != to[0]) return -1; /* another drive */
  to[0] = fcb[0];
  if (bdos(__BDOS_OPEN, (unsigned int)to) != 0xFF) return -1; /* taken */
  for (i = 0; i != 16; ++i) fcb[16 + i] = to[i];
  return bdos(__BDOS_RENAME, (unsigned int)fcb) == 0xFF ? -1 : 0;
}
