// The window library's own entry-point table: the executable's is hidden inside it, so
// the library keeps a copy, which QuillbarWindowEntryPoints fills with the
// executable's table when the library is opened.
#include "platform/MemoryManager.h"

TMemoryManagerEntryPoints MemoryManager{};
