// Memory map: where the bytes of pass 2 went. A block is a run of bytes at
// consecutive addresses that the object records join; it ends where a record
// is broken ("org", "rmb", "end" with an address, the end of a source file)
// and where the address space ends ($FFFF: the bytes after it, at $0000 on,
// open the next block). The map lists the blocks in address order with the
// statement of each one's first byte, their offsets in the binary image, and
// the gaps and the overlaps between them.
//
// Owns: the blocks in emission order, the statements whose bytes they hold
// (one entry per statement and block, so that an overlap can name the
// statement at any address), whether the last block is still open, the size
// of the binary image so far, and where the current line began. Filled only
// while map_file exists.
#pragma once

#include <cstdint>

namespace talpo {

// Where a statement stands: its source file (1-based index), its line in
// that file as an editor counts it (the map's FILE:LINE), and the running
// line number of the pass that every console message shows.
struct map_place {
  int file;
  int32_t line_in_file;
  int32_t line;
};

// A line of pass 2 begins, with the location counter at `location`; `at`
// is where the line stands.
void map_line_begins(uint16_t location, const map_place& at);

// The line that began last, if it has not ended yet, ends and left the
// location counter at `location`. Unless the object record was broken
// meanwhile (map_break), the line emitted the bytes in between, which
// continue the open block when it ends right before them and else open a
// new one. Only "org" and "rmb" move the counter without emitting, and they
// break the record; no line emits 65536 bytes.
void map_line_ends(uint16_t location);

// The open block ends here: the object record was broken.
void map_break();

// Writes the map to map_file: the title «Memory map of IMAGE: N bytes»,
// then in address order a «Data:» line per block and between two blocks a
// «Gap:» or an «Overlap:» line (format in map.cpp). Each overlap is also
// reported once on the console with asm_warning_at, at the statement whose
// bytes land on earlier ones, in the order those statements were assembled
// (naming the earlier one as FILE:LINE in the gnu form).
// Sorts the blocks once; the rest is one sweep.
void write_map(const char* image_name);

// Back to the state of a fresh process.
void map_reset();

}  // namespace talpo
