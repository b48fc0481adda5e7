// Output that needs no heap: for lines written while a memory manager is being checked.
#pragma once
#include <cstddef>

// Writes the bytes to standard output with write(2), retrying after a signal and
// after a short write; no heap, no buffer left unwritten. False when the output
// refused the bytes.
bool WriteStandardOutputRaw(const char* bytes, std::size_t count);
