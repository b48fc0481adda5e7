/* The single-thread replay with raw calls: a usage log (12-byte records OldIndex,
 * Size, NewIndex) played PASSES times with one slot per record: a free when NewIndex
 * < 0, a resize (an allocation for a null slot) when NewIndex = OldIndex, else an
 * allocation; every block touched in each page and in its last byte; a sample every
 * 1024 records; every slot freed after each pass.
 *
 *   RawReplay LOG PASSES */
#include <string.h>

#include "RawCommon.h"

typedef struct {
  int32_t OldIndex, Size, NewIndex;
} record_t;

static inline void touch(char* block, int32_t size) {
  volatile char* bytes = block;
  for (int32_t offset = 0; offset < size; offset += 4096) bytes[offset] = 1;
  bytes[size - 1] = 1;
}

__attribute__((noinline)) static void timed_span(const char* log, long n, void** slots, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    for (long k = 0; k < n; ++k) {
      record_t r;
      memcpy(&r, log + k * 12, sizeof r);
      if (r.NewIndex < 0) {
        void* block = slots[r.OldIndex];
        slots[r.OldIndex] = NULL;
        if (block != NULL) free(block);
      } else {
        void* block;
        if (r.NewIndex == r.OldIndex && slots[r.NewIndex] != NULL)
          block = realloc(slots[r.NewIndex], (size_t)r.Size);
        else
          block = malloc((size_t)r.Size);
        if (block == NULL) raw_out_of_memory();
        slots[r.NewIndex] = block;
        touch(block, r.Size);
      }
      if ((k & 1023) == 0) raw_sample();
    }
    for (long i = 0; i < n; ++i) {
      if (slots[i] == NULL) continue;
      free(slots[i]);
      slots[i] = NULL;
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: RawReplay LOG PASSES\n", stderr);
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL || fseek(file, 0, SEEK_END) != 0) {
    perror(argv[1]);
    return 1;
  }
  const long length = ftell(file);
  char* log = malloc((size_t)length + 1);
  if (log == NULL || fseek(file, 0, SEEK_SET) != 0 || fread(log, 1, (size_t)length, file) != (size_t)length) {
    perror(argv[1]);
    return 1;
  }
  fclose(file);
  const long n = length / 12;
  /* Zero-filled in place before the span, as the benchmark's slot table is. */
  void** slots = malloc((size_t)n * sizeof(void*) + 1);
  if (slots == NULL) raw_out_of_memory();
  memset(slots, 0, (size_t)n * sizeof(void*));
  RAW_TIME(timed_span(log, n, slots, atoi(argv[2])));
  return 0;
}
