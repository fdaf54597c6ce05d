// The fast byte code of the assembler, in one place: fixed-size loads, words
// of eight bytes tested or folded at once, and sixteen or thirty-two bytes
// compared at once. Every fast path built on them keeps a plain twin (see
// the README, "Fast paths and their twins").
//
// TALPO_USE_SSE2 is the one switch of the SSE2 code: 1 where the compiler
// targets SSE2 (every x86-64 build) unless the build asks for the portable
// code (cmake -DTALPO_PORTABLE=ON), else 0. Every SSE2 branch tests it, so
// that the portable build compiles, and its tests run, the code that other
// machines run in its place.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TALPO_PORTABLE)
#define TALPO_USE_SSE2 1
#include <emmintrin.h>
#else
#define TALPO_USE_SSE2 0
#endif

namespace talpo {

static_assert(std::endian::native == std::endian::little,
              "the word code takes the first byte of a word as its lowest");

// ---- Loads of a fixed size, from any address.

inline uint64_t load_u64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint32_t load_u32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint16_t load_u16(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The first min(n, 8) bytes at `p` as one number, the first lowest and zeros
// above: with n, the whole of a text of at most 8 bytes. Fixed-size loads
// only, overlapping ones whose shared bytes agree; no byte past p + n is read.
inline uint64_t pack_low_bytes(const char* p, size_t n) {
  if (n >= 8) return load_u64(p);
  if (n >= 4) return load_u32(p) | uint64_t{load_u32(p + n - 4)} << (8 * (n - 4));
  if (n >= 2) return load_u16(p) | uint64_t{load_u16(p + n - 2)} << (8 * (n - 2));
  return n == 0 ? 0 : static_cast<unsigned char>(p[0]);
}

// The first `n` bytes of the word `w` (n below 8), the others zero.
inline uint64_t low_bytes(uint64_t w, size_t n) { return w & ((uint64_t{1} << (8 * n)) - 1); }

// ---- Eight bytes at a time.

constexpr uint64_t BYTE_ONES = 0x0101010101010101ull;
constexpr uint64_t BYTE_HIGHS = 0x8080808080808080ull;

// The high bit of every byte of `w` below `n` (1 to 0x80). Only the lowest
// flag is exact, which is all a scan for the first such byte needs: a
// borrow runs upward from a flagged byte only.
inline uint64_t bytes_below(uint64_t w, unsigned n) { return (w - n * BYTE_ONES) & ~w & BYTE_HIGHS; }

// The high bit of every byte of `w` equal to `b`; the lowest flag is exact.
inline uint64_t bytes_equal(uint64_t w, unsigned char b) { return bytes_below(w ^ (BYTE_ONES * b), 1); }

// True if any byte of `w` equals `b` (exact as a yes/no answer).
inline bool word_has_byte(uint64_t w, unsigned char b) { return bytes_equal(w, b) != 0; }

// The index of the byte of the lowest flag in `flags` (8 for none).
inline int first_flagged(uint64_t flags) { return std::countr_zero(flags) >> 3; }

// The eight bytes of `w`, each "A" to "Z" folded to lower case as to_lower
// does. Each sum stays inside its byte: the high bits are cleared first.
inline uint64_t lower_case_word(uint64_t w) {
  const uint64_t seven = w & ~BYTE_HIGHS;
  const uint64_t above_z = seven + (0x7F - 'Z') * BYTE_ONES;  // high bit: byte > "Z"
  const uint64_t from_a = seven + (0x80 - 'A') * BYTE_ONES;   // high bit: byte >= "A"
  const uint64_t capital = from_a & ~above_z & ~w & BYTE_HIGHS;
  return w | (capital >> 2);
}

// ---- Sixteen bytes at a time, as values of the compiler's vector extension
// (gcc and clang; SSE2 on x86-64, plain words elsewhere).

typedef char bytes16 __attribute__((vector_size(16)));
typedef signed char mask16 __attribute__((vector_size(16)));  // a comparison of two: 0 or -1 per byte
typedef uint64_t halves16 __attribute__((vector_size(16)));

inline bytes16 load16(const char* p) {
  bytes16 v;
  std::memcpy(&v, p, 16);
  return v;
}

inline void store16(char* p, bytes16 v) { std::memcpy(p, &v, 16); }

// The index of the first byte that is set in `mask`, or 16. With SSE2 the
// bytes' top bits are gathered into one word, whose bit 16 stands for
// "none": no test and no branch.
inline int first_set(mask16 mask) {
#if TALPO_USE_SSE2
  const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
  return std::countr_zero(bits | 0x10000u);
#else
  const halves16 h = reinterpret_cast<halves16>(mask);
  if (h[0]) return std::countr_zero(h[0]) >> 3;
  if (h[1]) return 8 + (std::countr_zero(h[1]) >> 3);
  return 16;
#endif
}

// The bytes that are set in `mask` as bits: bit i stands for byte i. Without
// SSE2 each half's low bits are gathered into its top byte by one
// multiplication (no two of the shifted copies overlap there, and none
// carries into it).
inline uint32_t bits_of(mask16 mask) {
#if TALPO_USE_SSE2
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#else
  const halves16 h = reinterpret_cast<halves16>(mask);
  constexpr uint64_t GATHER = 0x0102040810204080ull;
  const auto eight = [](uint64_t half) { return static_cast<uint32_t>(((half & BYTE_ONES) * GATHER) >> 56); };
  return eight(h[0]) | eight(h[1]) << 8;
#endif
}

// The bytes of `v` that are a space or a tab, as bits.
inline uint32_t blank_bits(bytes16 v) { return bits_of((v == ' ') | (v == '\t')); }

// The index of the first byte of `v` equal to `c`, or 16.
inline int first_equal(bytes16 v, char c) { return first_set(v == c); }

// The index of the first byte of `v` equal to `a` or `b`, or 16.
inline int first_equal_either(bytes16 v, char a, char b) { return first_set((v == a) | (v == b)); }

// The places among the 64 bytes at `p` where `a` stands and `b` stands
// GAP bytes further on, as bits (bit i for byte i): where a word with those
// two letters may begin. Reads the 64 + GAP bytes at `p`. The four blocks of
// sixteen are tested at once first: in most of them no such place lies.
template <size_t GAP>
inline uint64_t pair_bits64(const char* p, char a, char b) {
  const auto pairs = [p, a, b](size_t at) { return (load16(p + at) == a) & (load16(p + at + GAP) == b); };
  const mask16 m0 = pairs(0), m1 = pairs(16), m2 = pairs(32), m3 = pairs(48);
  if (bits_of(m0 | m1 | m2 | m3) == 0) return 0;
  return uint64_t{bits_of(m0)} | uint64_t{bits_of(m1)} << 16 | uint64_t{bits_of(m2)} << 32 |
         uint64_t{bits_of(m3)} << 48;
}

// ---- Thirty-two bytes at a time, as bit masks: bit i stands for byte i.

struct bytes32 {
#if TALPO_USE_SSE2
  __m128i lo, hi;  // bytes 0 to 15 and 16 to 31
#else
  char at[32];
#endif
};

inline bytes32 load32(const char* p) {
  bytes32 v;
#if TALPO_USE_SSE2
  v.lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  v.hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
#else
  std::memcpy(v.at, p, 32);
#endif
  return v;
}

// The bytes of `v` that equal `a` or `b`.
inline uint64_t equal_either(const bytes32& v, char a, char b) {
#if TALPO_USE_SSE2
  const auto either = [a, b](__m128i x) {
    return _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(a)), _mm_cmpeq_epi8(x, _mm_set1_epi8(b)));
  };
  const auto low = static_cast<uint32_t>(_mm_movemask_epi8(either(v.lo)));  // 0 to 0xFFFF
  const auto high = static_cast<uint32_t>(_mm_movemask_epi8(either(v.hi)));
  return uint64_t{low | high << 16};
#else
  uint64_t bits = 0;
  for (int i = 0; i < 32; ++i)
    if (v.at[i] == a || v.at[i] == b) bits |= uint64_t{1} << i;
  return bits;
#endif
}

// The lowest set bit of `bits` at or above bit `from` (at most 63), or 64.
inline int first_bit_from(uint64_t bits, int from) { return std::countr_zero(bits & (~uint64_t{0} << from)); }

}  // namespace talpo
