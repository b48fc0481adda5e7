/* Preloaded beside the recorder for programs that seed hash tables from the
 * clock (libxml2 seeds its dictionaries with time()): a fixed time makes the
 * recorded allocation pattern repeat exactly. */
#include <time.h>

#define FIXED_TIME ((time_t)1700000000)

__attribute__((visibility("default"))) time_t time(time_t *out) {
  if (out) *out = FIXED_TIME;
  return FIXED_TIME;
}
