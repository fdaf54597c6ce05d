// Upper-case hexadecimal digits, as every output file writes them: one
// table of the two digits of each byte value, so that a byte costs one copy.
#pragma once

#include <cstdint>
#include <cstring>

namespace talpo {

namespace hex_detail {

struct hex_pair_table {
  char of[256][2];
};

constexpr hex_pair_table build_hex_pairs() {
  constexpr char digits[] = "0123456789ABCDEF";
  hex_pair_table t{};
  for (int v = 0; v < 256; ++v) {
    t.of[v][0] = digits[v >> 4];
    t.of[v][1] = digits[v & 0xF];
  }
  return t;
}

inline constexpr hex_pair_table hex_pairs = build_hex_pairs();

}  // namespace hex_detail

// Writes the low byte of `v` as two digits at `p`; returns the end.
inline char* put_hex2(char* p, unsigned v) {
  std::memcpy(p, hex_detail::hex_pairs.of[v & 0xFF], 2);
  return p + 2;
}

// Writes `v` as four digits at `p` ("%04X"); returns the end.
inline char* put_hex4(char* p, uint16_t v) { return put_hex2(put_hex2(p, v >> 8u), v); }

}  // namespace talpo
