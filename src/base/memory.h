// Asking the kernel to back a large table with huge pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talpo {

// The size of a huge page on x86-64 (and of the huge pages the kernel makes
// of small ones on most systems).
constexpr size_t HUGE_PAGE = size_t{2} << 20;

// The part of the `bytes` bytes from address `at` made of whole huge pages:
// [from, to), each end a multiple of HUGE_PAGE; from == to when the range
// holds none.
struct huge_span {
  uintptr_t from, to;
};
huge_span huge_pages_inside(uintptr_t at, size_t bytes);

// Asks that the whole huge pages inside the table of `bytes` bytes at `at`,
// not yet touched, be backed by huge pages when it is filled: a table read
// at random in every part then costs a page fault and a translation entry
// per 2 MB instead of per 4 KB. Only a hint: where the kernel has none to
// give, or the system has no huge pages, nothing changes.
void advise_huge_pages(void* at, size_t bytes);

}  // namespace talpo
