// What each executable's binding file provides: the entry points bound to the linked
// manager, and the start-up check that the manager really serves the heap.
#pragma once
#include <cstddef>
#include <string>

#include "platform/HeapContract.h"
#include "platform/MemoryManager.h"
#include "platform/OptimisationBarrier.h"

// Runs first in main. A build that takes its manager from a shared library at run
// time re-executes itself here with the library preloaded, taking its own options out
// of argv; the linked builds return at once. Returns the error text, empty on success.
std::string PrepareMemoryManager(int& argc, char** argv);

// Binds the table to the manager that serves malloc, free, realloc and calloc.
void BindMemoryManager(TMemoryManagerEntryPoints& table);

// Binds the contract table to the process's posix_memalign, aligned_alloc, memalign,
// reallocarray and, where the manager that serves malloc exports it, malloc_usable_size.
void BindHeapContract(THeapContractEntryPoints& table);

// Empty when the linked manager serves both malloc and operator new; otherwise the
// reason, for the refusal message.
std::string VerifyMemoryManagerServesHeap();

// Shared helpers of the bindings.
namespace Binding {
// File name of the library whose malloc the process calls.
std::string MallocProvider();
// Asks owns() about a block from malloc and one from operator new; names the first
// that fails, or returns the empty string.
std::string CheckBlocks(const char* managerName, bool (*owns)(void* block, std::size_t size));
}  // namespace Binding
