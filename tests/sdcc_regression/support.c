/* The regression framework's port functions for CP/M: the framework
   writes through _putchar, and ends through _exitEmu. */
#include <stdio.h>

void exit(int status);

void _putchar(char c) { putchar(c); }

void _initEmu(void) {}

void _exitEmu(void) { exit(0); }
