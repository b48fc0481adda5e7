// Debugger output: written to standard error only when QUILLBAR_DEBUG is set.
#pragma once

void DebugTrace(const char* text);
