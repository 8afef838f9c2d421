// Whether the tests run under AddressSanitizer: its shadow memory needs more
// address space than any limit that would make a program run out of memory.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define Z80LINK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Z80LINK_UNDER_ASAN 1
#endif
#endif

namespace testsupport {

#ifdef Z80LINK_UNDER_ASAN
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace testsupport
