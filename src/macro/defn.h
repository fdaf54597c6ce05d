// Macro definition store: the definitions recorded in pass 1 (name,
// parameter and local names in memory, body lines in "tztztztz.aux") and
// followed, without recording, in pass 2; the bodies laid out for running
// are kept with their definitions. The messages call a macro a "function".
//
// Every body byte written to the file is also appended to an in-memory
// mirror of it, whose offsets are the file's own positions. Running bodies
// are read back from the mirror, so the file is only ever written and no
// read can meet a half-flushed write. Where each body line was written is
// kept beside the mirror, by offset, and goes with the line into its layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/line.h"
#include "macro/layout.h"
#include "macro/lists.h"

namespace talpo {

// One definition; records never move, since activations and the name trie
// point at them, and never change once completed: their body forms are
// laid out on demand.
struct defn {
  std::string name;     // the macro's name, kept whole
  int32_t bodypos = 0;  // offset of the first body line (or of the terminator)
  name_slots parm;      // parameter names, in the order written
  name_slots local;     // the names of the last LOCAL line
  // The forms laid out so far, one per pattern met; a cache of what the
  // body bytes give, hence mutable.
  mutable std::vector<std::unique_ptr<body_form>> forms;
  // The form picked last, tried before a search of forms: a macro is
  // mostly invoked with one pattern. Null before the first.
  mutable body_form* last_form = nullptr;
};

// Every definition in the order opened; the one at entry ndefn, if any, is open.
extern std::deque<defn> defntab;
// Number of completed definitions (entries 0 to ndefn - 1).
extern int ndefn;
// Nonzero while a definition is open, from its "MACRO" line to its "ENDM" line.
extern uint16_t defining;
// The macro-body file "tztztztz.aux", written in pass 1 only.
extern FILE* fnfile;
// The bytes written to fnfile, in the same order.
extern std::string fnmirror;

// Where the body text was written, in pass 1: for each piece stored (a line
// as read, or a piece of a longer one), by the offset in fnmirror at which
// it begins, in the order stored, its offset in its source file; and the
// source file of each run of pieces from one file, by the offset where the
// run begins (a definition left open at the end of a file goes on in the
// next, so one body may span two). A body line is looked up by its offset,
// so a stored piece that a later one joins (one without a newline) still
// gives the place of its first byte.
struct body_piece_origin {
  uint32_t offset;
  uint32_t source_offset;
};
struct body_file_run {
  uint32_t offset;
  uint32_t file;
};
extern std::vector<body_piece_origin> body_pieces_written;
extern std::vector<body_file_run> body_files_written;

inline constexpr const char* FNFILE_NAME = "tztztztz.aux";

// Removes the macro-body file and creates it anew (create_temp_fd, under the
// run's lock on the working directory); 0 on success, nonzero on failure.
int open_fnfile();

// Closes the macro-body file; false, after a message, if a write to it had failed.
bool close_fnfile();

// The end of the body file, where the next body is appended.
int32_t fnxposn();

// Opens, records or closes a definition, for every line that is no
// invocation (`line`, as the reader delivers it: a body line recorded keeps
// where it was written). Returns the message of an error that the line
// raises as a statement ("function definition inside an expansion", for a
// line that would open a definition while a body runs), or null; "Syntax
// error...", for a line that holds "MACRO" but does not begin with a
// letter, goes to the standard error stream at once.
const char* scan_defn(const delivered_line& line);

// Opens a definition whose "MACRO" word ends at `after` in `line`.
void begin_defn(const char* line, const char* after);

// Closes the open definition, if any; in pass 1 writes its terminator line
// and enters the name (index_name).
void end_defn();

// A new empty record entered at entry ndefn.
defn* add_defn();

// The form of the body of completed definition `d` for the arguments given
// (bit i set: argument i not empty); a new form has no line laid out yet.
body_form& body_form_of(const defn& d, uint8_t given);

// Lays out the next line of the body of `d` into `form` (lay_out_next_line
// on the body file's mirror), with the origin of the body text it begins
// with; false at the terminator line, or where the body file ends before it.
bool extend_body_form(const defn& d, body_form& form);

// Where the body text at `offset` in fnmirror was written: the place of the
// stored piece that holds it (none before the first piece).
source_position body_origin_at(size_t offset);

// Back to the state of a fresh process (the macro-body file must be closed).
void defn_reset();

}  // namespace talpo
