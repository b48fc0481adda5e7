/* What every test library leaks: 1024 blocks of 64 KiB, 64 MiB in all.
   The rule: twice the largest piece of address space that a built manager takes from
   the system at once and may hold partly unused (mimalloc's 32 MiB segment; glibc,
   jemalloc, tcmalloc and tbbmalloc grow by less), so that whatever a manager already
   holds, at least half of the leak needs new address space and the check sees it.
   With 8 or 16 MiB, mimalloc served the leak from its segment unseen. */
#pragma once

enum { LeakBlockSize = 64 * 1024, LeakBlockCount = 1024 };

#define QB_EXPORT __attribute__((visibility("default")))
