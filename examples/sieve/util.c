/*
 * Prints right-aligned numbers, ending the line after every tenth; end_columns closes a partial
 * row.
 */
#include <stdio.h>

#include "util.h"

#define COLUMNS 10

void print_column(unsigned n, unsigned index) {
  printf("%6u", n);
  if (index % COLUMNS == COLUMNS - 1) putchar('\n');
}

void end_columns(unsigned count) {
  if (count % COLUMNS != 0) putchar('\n');
}
