/*
 * The single table of these heap entries, all null until bound.
 */
#include "platform/HeapContract.h"

THeapContractEntryPoints HeapContract{};
