/* "Array Upsize 1 thread" with raw calls: one block grown by 8 bytes 10,485,760
 * times from 16 bytes, with the array's header (reference count, length) and the
 * new element written at every step, one sample, one free. */
#include "RawCommon.h"

__attribute__((noinline)) static void timed_span(void) {
  const int64_t final_length = 10 * 1024 * 1024;
  int32_t* block = NULL;
  for (int64_t n = 1; n <= final_length; ++n) {
    const size_t size = 8 + 8 * (size_t)n;
    block = block == NULL ? malloc(size) : realloc(block, size);
    if (block == NULL) raw_out_of_memory();
    block[0] = 1;
    block[1] = (int32_t)n;
    ((int64_t*)(block + 2))[n - 1] = n;
    RAW_KEEP(block);
  }
  raw_sample();
  free(block);
}

int main(void) {
  RAW_TIME(timed_span());
  return 0;
}
