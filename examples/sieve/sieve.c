/* The sieve of Eratosthenes: the primes below a limit (1000, or the number
   on the command line: SIEVE 5000), ten to a line, and how many there are. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "util.h"

int main(int argc, char **argv) {
  unsigned limit = argc > 1 ? (unsigned)strtoul(argv[1], NULL, 10) : 1000;
  if (limit < 2 || limit > 30000) {
    puts("the limit runs from 2 to 30000");
    return 1;
  }
  /* One flag per number, from the heap: 1 while it may be prime. */
  char *maybe = malloc(limit);
  if (!maybe) {
    puts("no room for the table");
    return 2;
  }
  memset(maybe, 1, limit);
  maybe[0] = maybe[1] = 0;
  for (unsigned p = 2; (unsigned long)p * p < limit; p++)
    if (maybe[p])
      for (unsigned m = p * p; m < limit; m += p) maybe[m] = 0;

  unsigned count = 0;
  for (unsigned n = 2; n < limit; n++)
    if (maybe[n]) print_column(n, count++);
  end_columns(count);
  printf("%u primes below %u\n", count, limit);
  free(maybe);
  return 0;
}
