/* What every test library leaks: blocks of a mid size, 8 MiB in all, so that the
   leak needs address space of its own under every memory manager. */
#pragma once

enum { LeakBlockSize = 64 * 1024, LeakBlockCount = 128 };

#define QB_EXPORT __attribute__((visibility("default")))
