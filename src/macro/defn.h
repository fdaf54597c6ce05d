// Macro definition store: the definitions recorded in pass 1 (name,
// parameter and local names in memory, body lines in "tztztztz.aux") and
// followed, without recording, in pass 2. The messages call a macro a
// "function".
//
// Every body byte written to the file is also appended to an in-memory
// mirror of it, whose offsets are the file's own positions. Running bodies
// are read back from the mirror, so the file is only ever written and no
// read can meet a half-flushed write.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace talpo {

constexpr int MACRO_SLOTS = 7;        // parameters, locals or arguments per list
constexpr int MACRO_ITEM_CHARS = 14;  // an unquoted list item keeps at most this many

// The items of one comma list; an empty slot holds the empty text. Quoted
// items are kept whole.
using name_slots = std::array<std::string, MACRO_SLOTS>;

// One definition; records never move, since activations point at them.
struct defn {
  std::string name;     // the macro's name, kept whole
  int32_t bodypos = 0;  // offset of the first body line (or of the terminator)
  name_slots parm;      // parameter names, in the order written
  name_slots local;     // the names of the last LOCAL line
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

inline constexpr const char* FNFILE_NAME = "tztztztz.aux";

// Creates or empties the macro-body file; 0 on success, nonzero on failure.
int open_fnfile();

// Closes the macro-body file; false, after a message, if a write to it had failed.
bool close_fnfile();

// The read position in the body file: where the next body line is read.
int32_t fgetposn();

// The end of the body file, where the next body is appended.
int32_t fnxposn();

// Moves the read position to `pos`; false, leaving it unchanged, if `pos`
// lies outside the file.
bool fnseek(int32_t pos);

// Reads the body line piece at the read position into `buf` (at most size-1
// characters, up to and including a newline); false when nothing was read.
bool read_body_line(char* buf, int size);

// Opens, records or closes a definition, for every line that is no
// invocation; returns the line unchanged.
char* scan_defn(char* line);

// Opens a definition whose "MACRO" word ends at `after` in `line`.
void begin_defn(const char* line, const char* after);

// Closes the open definition, if any; in pass 1 writes its terminator line.
void end_defn();

// A new empty record entered at entry ndefn.
defn* add_defn();

// The first completed definition whose name begins the text at `p`, or null.
defn* find_defn(const char* p);

// Fills all 7 slots from the comma list at `p`: items in ' or " quotes may
// hold blanks and commas; an unquoted item keeps 14 characters and a longer
// one ends the list; a blank after a comma ends it too.
void parse_list(name_slots& slots, const char* p);

// Back to the state of a fresh process (the macro-body file must be closed).
void defn_reset();

}  // namespace talpo
