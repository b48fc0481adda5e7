// Whether the program is built with AddressSanitizer. Its allocator then serves the
// heap in place of the linked manager, and its shadow memory reserves terabytes of
// address space before the program starts, so no address-space budget can be set.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QB_ADDRESS_SANITIZER
#define QB_ADDRESS_SANITIZER 0
#endif

constexpr bool AddressSanitizerBuild = QB_ADDRESS_SANITIZER != 0;
