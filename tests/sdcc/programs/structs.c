/* Structs passed by pointer and copied, and calls through function pointers. */
#include "console.h"

struct point {
  int x, y;
};

struct shape {
  const char *name;
  struct point corner;
  int (*area)(const struct shape *);
  int size;
};

static int square_area(const struct shape *s) { return s->size * s->size; }
/* The product is formed before the halving, so size 9 gives 81 / 2, which is 40. */
static int triangle_area(const struct shape *s) { return s->size * s->size / 2; }

static struct shape shapes[] = {
    {"square", {1, 2}, square_area, 12},
    {"triangle", {-3, 4}, triangle_area, 9},
};

static void move(struct point *p, int dx) {
  p->x += dx;
  p->y -= dx;
}

int main(void) {
  unsigned i;
  for (i = 0; i < sizeof shapes / sizeof shapes[0]; i++) {
    const struct shape *s = &shapes[i];
    struct point p;
    p = s->corner; /* a struct copied by assignment */
    /* move changes the copy alone, so the corner in shapes stays as it was. The square's (1,2)
       moved by 5 prints 6,-3, and the triangle's (-3,4) moved by 6 prints 3,-2. */
    move(&p, (int)i + 5);
    put_string(s->name);
    put_char(' ');
    put_signed(s->area(s));
    put_char(' ');
    put_signed(p.x);
    put_char(',');
    put_signed(p.y);
    put_string("\r\n");
  }
  return 0;
}
