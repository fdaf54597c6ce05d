/*
 * Asks the kernel to back with huge pages those that lie wholly inside a memory range.
 */
#include "base/memory.h"

#include <sys/mman.h>

namespace talpo {

huge_span huge_pages_inside(uintptr_t at, size_t bytes) {
  // Start rounds up, end down, by masks that need HUGE_PAGE to be a power of two.
  const uintptr_t from = (at + HUGE_PAGE - 1) & ~uintptr_t{HUGE_PAGE - 1};
  const uintptr_t to = (at + bytes) & ~uintptr_t{HUGE_PAGE - 1};
  // Without a whole page inside, `to` can fall below `from`; equal ends keep the caller's
  // subtraction from wrapping.
  return from < to ? huge_span{from, to} : huge_span{from, from};
}

void advise_huge_pages(void* at, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const huge_span span = huge_pages_inside(reinterpret_cast<uintptr_t>(at), bytes);
  // Only advice: a failure is ignored and the memory stays usable.
  if (span.from != span.to) madvise(reinterpret_cast<void*>(span.from), span.to - span.from, MADV_HUGEPAGE);
#else
  (void)at;
  (void)bytes;
#endif
}

}  // namespace talpo
