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
// statement at any address), whether the last block is still open, and the
// size of the binary image so far. Filled only while map_file exists.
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

// The `count` bytes (1 to 65536) that one statement emitted, the first at
// `start`: they continue the open block when it ends right before `start`,
// else they open a new one.
void map_bytes(uint16_t start, uint32_t count, const map_place& at);

// The open block ends here: the object record was broken. The same
// statement never emits bytes and breaks the record, so the order of the
// two calls within a statement does not matter.
void map_break();

// Writes the map to map_file: the title «Memory map of IMAGE: N bytes»,
// then in address order a «Data:» line per block and between two blocks a
// «Gap:» or an «Overlap:» line (format in map.cpp). Each overlap is also
// reported once on the console with asm_warning_at, at the statement whose
// bytes land on earlier ones, in the order those statements were assembled.
// Sorts the blocks once; the rest is one sweep.
void write_map(const char* image_name);

// Back to the state of a fresh process.
void map_reset();

}  // namespace talpo
