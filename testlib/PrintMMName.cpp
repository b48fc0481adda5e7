// Prints the MMName of the binding it is linked with; run at configure time so that
// each leak-check library's file name carries the same text as its executable.
#include <cstdio>

extern const char* const MMName;

int main() { return std::fputs(MMName, stdout) < 0; }
