// The window's library, loaded on first use from the program's run path (its folder,
// or the installed program's private library folder).
#pragma once
#include "ui/WindowEntry.h"

// The library's entry points; raises EQuillbarError naming the library and the
// loader's reason when it cannot be loaded.
const TWindowEntryPoints& WindowLibrary();
