// Source lines: the line, as an editor counts it, of a position in a source
// file. Lines carry positions (the line reader's record, the macro
// definitions, the activations); a line number is counted only when a
// message or the memory map prints one, so the line loop pays nothing for
// it.
//
// Owns: the text of each source file of the run, as the line reader reads
// it, and for each the newlines counted so far, with a count at every
// LINE_CHECKPOINT_BYTES bytes reached, so that a position before the last
// one asked about (a macro body line, an invocation) is counted from a
// checkpoint, never from the start.
#pragma once

#include <cstdint>
#include <string_view>

namespace talpo {

// Where a byte of a source file stands: the file (1-based index, the name
// as on the command line) and the byte's offset in the text read from it.
struct source_position {
  uint32_t file = 0;
  uint32_t offset = 0;
};

constexpr uint32_t LINE_CHECKPOINT_BYTES = 4096;

// Makes `text` the text of source file `file`; it must stay in place while
// positions in it are counted. The same text again (the next pass) keeps
// what was counted.
void lines_set_text(uint32_t file, std::string_view text);

// The line of position `at`: the newlines before it plus one, so that the
// pieces of a line longer than 127 characters, and a CR before its newline,
// are one line. 0 for a file whose text is unknown. Counts from the nearest
// point already counted at or before `at`: asking in reading order costs
// one pass over the text.
uint32_t line_of(source_position at);

// The plain twin of line_of, never used by the assembler: the newlines from
// the start of the text up to `at`, counted afresh. The agreement tests and
// the fuzz target require the same line of both.
uint32_t line_of_plain(source_position at);

// Back to the state of a fresh process.
void lines_reset();

}  // namespace talpo
