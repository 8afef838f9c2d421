/* A dense switch (a jump table), a sparse one, and static locals. */
#include "console.h"

static const char *day(int n) {
  switch (n) {
    case 0: return "sun";
    case 1: return "mon";
    case 2: return "tue";
    case 3: return "wed";
    case 4: return "thu";
    case 5: return "fri";
    case 6: return "sat";
    default: return "?";
  }
}

static int sparse(int n) {
  switch (n) {
    case -100: return 1;
    case 7: return 2;
    case 1000: return 3;
    case 30000: return 4;
  }
  return 0;
}

/* Both statics outlive the call and calls starts at zero, so the results step by 1, 2 and 3: 101,
   103, 106. */
static int next_id(void) {
  static int id = 100;
  static char calls;
  calls++;
  return id += calls;
}

int main(void) {
  int i;
  /* Runs one past each end of the table, so -1 and 7 must reach the default. */
  for (i = -1; i < 8; i++) {
    put_string(day(i));
    put_char(' ');
  }
  put_string("\r\n");
  /* Each result gets its own decimal digit: 2 + 30 + 400 + 0 prints 432. */
  put_signed(sparse(7) + sparse(1000) * 10 + sparse(30000) * 100 + sparse(5) * 1000);
  put_string("\r\n");
  for (i = 0; i < 3; i++) {
    put_signed(next_id());
    put_char(' ');
  }
  put_string("\r\n");
  return 0;
}
