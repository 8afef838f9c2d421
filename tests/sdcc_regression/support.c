/* The regression framework's port functions for CP/M: the framework
   writes through _putchar, straight to the system (a test may have a
   putchar of its own), a newline as CR LF; it ends through _exitEmu. */
#include <z80link.h>

void _putchar(char c) {
  if (c == '\n') bdos(2, '\r');
  bdos(2, (unsigned char)c);
}

void _initEmu(void) {}

void _exitEmu(void) { exit(0); }
