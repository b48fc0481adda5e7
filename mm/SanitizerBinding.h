// The start-up check of a build made with AddressSanitizer, whose allocator serves the
// heap whatever manager is linked.
#pragma once
#include <string>

// Empty when the sanitizer's allocator serves both malloc and operator new (asked
// through its own ownership query); otherwise the reason, for the refusal message.
// Outside a sanitizer build it says that there is none.
std::string VerifySanitizerServesHeap();
