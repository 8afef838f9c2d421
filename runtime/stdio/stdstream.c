/* The console streams: stdin reads through getchar, stdout and stderr
   write through putchar. */
#include "streams.h"

FILE __stdin = {__F_OPEN | __F_CONSOLE | __F_READ, 0, 0, 0, 0, 0, 0, EOF, NULL};
FILE __stdout = {__F_OPEN | __F_CONSOLE | __F_WRITE, 0, 0, 0, 0, 0, 0, EOF, NULL};
FILE __stderr = {__F_OPEN | __F_CONSOLE | __F_WRITE, 0, 0, 0, 0, 0, 0, EOF, NULL};
