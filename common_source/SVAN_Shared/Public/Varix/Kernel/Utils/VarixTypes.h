#pragma once
// The engine's fixed-width types. Data bytes are always BYTE (never plain char, whose
// signedness differs between the host and the board).
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t BOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Musical time: 384 ticks per quarter note. TTICK_MAX is a code ("no more events", "end"),
// never a tick count.
typedef uint32_t TTICK;
constexpr TTICK TTICK_MAX = 0xFFFFFFFFu;

// Index of an absent element in the kernel's containers.
constexpr int32_t VARIX_NOT_FOUND = 0x7FFFFFFF;
