/* A user's own program for --compare-program: "allocate" makes a known set of heap
   calls and succeeds, "fail" allocates and exits with 1, "nothing" makes no heap
   call at all. Built dynamically linked and, to be refused, statically. */
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "nothing") == 0) return 0;
  enum { Blocks = 3000 };
  static void* blocks[Blocks];
  for (int i = 0; i < Blocks; ++i) {
    blocks[i] = malloc(16 + (size_t)(i % 61) * 24);
    memset(blocks[i], 1, 16);
    if (i % 5 == 0) blocks[i] = realloc(blocks[i], 1000 + (size_t)i);
  }
  for (int i = 0; i < Blocks; i += 2) free(blocks[i]);
  for (int i = 1; i < Blocks; i += 2) free(blocks[i]);
  return strcmp(argv[1], "fail") == 0 ? 1 : 0;
}
