/* An insertion sort and a binary search over it. */
#include "console.h"

static int table[] = {4711, 42, 32767, 0, 1000, 42, 7, 31415, 9, 2718, 100, 1};
#define COUNT (sizeof table / sizeof table[0])

static void sort(int *a, unsigned n) {
  unsigned i, j;
  for (i = 1; i < n; i++) {
    int key = a[i];
    /* Testing j > 0 first keeps a[j - 1] inside the array, and the strict > leaves equal keys in
       their order. */
    for (j = i; j > 0 && a[j - 1] > key; j--) a[j] = a[j - 1];
    a[j] = key;
  }
}

static int find(const int *a, unsigned n, int key) {
  unsigned lo = 0, hi = n;
  while (lo < hi) {
    unsigned mid = (lo + hi) / 2;
    if (a[mid] < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  /* lo is the first place whose value is not below key, or n if there is none. For 5 it stops at
     index 2, which holds 7, so the result is -1. */
  return lo < n && a[lo] == key ? (int)lo : -1;
}

int main(void) {
  unsigned i;
  sort(table, COUNT);
  for (i = 0; i < COUNT; i++) {
    put_signed(table[i]);
    put_char(' ');
  }
  put_string("\r\n");
  put_signed(find(table, COUNT, 2718));
  put_char(' ');
  put_signed(find(table, COUNT, 5));
  put_string("\r\n");
  return 0;
}
