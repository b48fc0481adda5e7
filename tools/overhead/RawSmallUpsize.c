/* "Small upsize benchmark" with raw calls: two million blocks of 1 .. 32 bytes, each
 * resized three times by 0 .. 31 bytes, a marker in the first and last bytes, one
 * sample, then every block freed from index 0 upward. */
#include <string.h>

#include "RawCommon.h"

enum { BlockCount = 2000000, Marker = 13 };
static void* pointers[BlockCount];

__attribute__((noinline)) static void timed_span(void) {
  raw_seed = 0;
  for (int i = 0; i < BlockCount; ++i) {
    size_t size = (size_t)raw_random(32) + 1;
    char* block = malloc(size);
    if (block == NULL) raw_out_of_memory();
    block[0] = Marker;
    block[size - 1] = Marker;
    RAW_KEEP(block);
    for (int step = 0; step < 3; ++step) {
      size += (size_t)raw_random(32);
      block = realloc(block, size);
      if (block == NULL) raw_out_of_memory();
      block[size - 1] = Marker;
      RAW_KEEP(block);
    }
    pointers[i] = block;
  }
  raw_sample();
  for (int i = 0; i < BlockCount; ++i) free(pointers[i]);
}

int main(void) {
  /* The benchmark's table is part of its zero-filled instance: in memory already. */
  memset(pointers, 0, sizeof pointers);
  RAW_TIME(timed_span());
  return 0;
}
