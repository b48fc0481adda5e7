/* A program whose only heap call is one malloc that it never frees. */
#include <stdlib.h>

int main(void) {
  void *volatile p = malloc(5);
  (void)p;
  return 0;
}
