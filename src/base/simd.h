// The one switch of the SSE2 code: TALPO_USE_SSE2 is 1 where the compiler
// targets SSE2 (every x86-64 build) unless the build asks for the portable
// code (cmake -DTALPO_PORTABLE=ON), else 0. Every SSE2 branch tests it, so
// that the portable build compiles, and its tests run, the code that other
// machines run in its place.
#pragma once

#if defined(__SSE2__) && !defined(TALPO_PORTABLE)
#define TALPO_USE_SSE2 1
#include <emmintrin.h>
#else
#define TALPO_USE_SSE2 0
#endif
