/* For managers without a private instance that can be destroyed: the leak goes
   through the process's malloc and stays when the library is unloaded. */
#include <stdlib.h>

#include "testlib/LeakSize.h"

QB_EXPORT void LeakSomeMemory(void) {
  for (int i = 0; i < LeakBlockCount; ++i) {
    volatile char* block = malloc(LeakBlockSize);
    if (block != NULL) block[0] = 1;
  }
}
