/*
 * Defines the one shared table, its pointers null until bound.
 */
#include "platform/MemoryManager.h"

TMemoryManagerEntryPoints MemoryManager{};
