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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/state.h"

namespace talpo {

constexpr int MACRO_SLOTS = 7;        // parameters, locals or arguments per list
constexpr int MACRO_ITEM_CHARS = 14;  // an unquoted list item keeps at most this many
constexpr int BODY_PIECE_SIZE = 128;  // a body is read back in lines of 127 characters and a NUL

// The items of one comma list; an empty slot holds the empty text. Quoted
// items are kept whole.
using name_slots = std::array<std::string, MACRO_SLOTS>;

// Bytes of padding behind the texts that expansion copies from (an argument
// list, the literal pieces of a body form), so that it can copy in blocks.
constexpr size_t COPY_PADDING = 16;

// The items of an invocation's argument list, as pieces of one copy of the
// list's text in a fixed buffer: no string per item. An invocation line is at
// most one statement buffer long, and so is its list.
struct arg_slots {
  static constexpr size_t TEXT_CHARS = LINE_BUFFER_SIZE;
  char text[TEXT_CHARS + COPY_PADDING] = {};  // the list as written, then NULs
  std::array<uint32_t, MACRO_SLOTS> off{};    // where each item begins in text
  std::array<uint32_t, MACRO_SLOTS> len{};    // its length; 0 for an empty slot
  uint8_t given = 0;                          // bit i set: argument i is given (not empty)
  bool holds_m = false;                       // the list holds an "M" (see body_line::holds_m)
  std::string_view item(int i) const { return {text + off[i], len[i]}; }
};

// One piece of a laid-out body line: literal text, or the place of an
// argument or of a local label.
enum class seg_kind : uint8_t { text, arg, local };
struct body_seg {
  seg_kind kind = seg_kind::text;
  uint8_t slot = 0;   // the argument or local slot
  uint16_t len = 0;   // text: its length
  uint32_t off = 0;   // text: where it begins in body_form::text
};

// How the statement fields of a laid-out body line are found: by a scan of
// the delivered line (scanned), or from the layout, where its literal
// pieces fix them: the label is literal text or one local label piece, the
// mnemonic word is literal text, and at most an argument's first byte
// decides where the operand begins. A scan of the delivered line then finds
// the operand's end (operand_scanned), unless the operand runs to the
// line's closing newline, with no blank in its text pieces and at most one
// argument, which must be written without quotes when run (operand_whole).
enum class line_fields : uint8_t { scanned, operand_scanned, operand_whole };

// One laid-out body line: where its pieces are, and what expansion needs
// to know of it without a look at them. 32 bytes: an index is one shift.
struct alignas(8) body_line {
  static constexpr uint8_t NO_SLOT = 0xFF;
  // Its pieces are segs[seg_begin .. seg_begin + seg_count): text pieces
  // and the others alternate, beginning and ending with text (an empty one
  // where two others meet), so that expansion need not test their kinds.
  uint32_t seg_begin = 0;
  uint16_t seg_count = 0;
  // It has no text piece longer than SHORT_PIECE, and fits a statement
  // buffer with room for a last block of a copy when no argument or label
  // is longer either: each piece is one block copy.
  static constexpr size_t SHORT_PIECE = COPY_PADDING;
  bool short_pieces = false;
  // 0xFF if the line begins with a local label (label_slot's), else 0: the
  // label's length masked by it is how far the fixed fields are shifted.
  uint8_t label_mask = 0;
  // Fixed fields: the mnemonic key and mnemonic_field, as the splitter
  // makes them.
  uint64_t key = 0;
  uint64_t folded = 0;
  char first_byte = 0;     // its first byte as stored
  // Its literal pieces hold an "M". A line whose pieces and arguments hold
  // none cannot name "MACRO" (a local label has no "M"), so the search for
  // that word can be left out.
  bool holds_m = false;
  bool has_local = false;  // one of its pieces is a local label
  line_fields fields = line_fields::scanned;
  // The label's length (without one ":") and where the operand begins in
  // the line; behind a local label both are counted from the label's end.
  uint8_t label_len = 0;
  uint8_t operand_at = 0;
  // operand_scanned: the argument whose first byte begins the operand;
  // operand_whole: the argument inside the operand. Else NO_SLOT.
  uint8_t operand_arg = NO_SLOT;
  uint8_t label_slot = 0;         // a local label: its slot
};
static_assert(sizeof(body_line) == 32);

// A body laid out for one pattern of given arguments, so that running it is
// a few copies per line. The pattern matters because a parameter whose
// argument is missing vanishes and the search for names goes on behind it,
// which can find other names than a put-in argument would leave. Lines are
// laid out as runs first reach them, once for all runs with that pattern.
struct body_form {
  uint8_t given = 0;               // the pattern: bit i set, argument i given
  std::vector<body_seg> segs;      // the pieces of every line, in order
  std::vector<body_line> lines;    // the lines laid out so far, in order
  uint32_t line_count = 0;         // lines.size(), kept for the test on every line run
  std::string text;                // the literal pieces, then COPY_PADDING NULs (or empty)
  size_t next_piece = 0;           // where the body's next line begins in the body file
  bool terminated = false;         // the body's terminator line has been met
};

// One definition; records never move, since activations point at them, and
// never change once completed: their body forms are laid out on demand.
struct defn {
  std::string name;     // the macro's name, kept whole
  int32_t bodypos = 0;  // offset of the first body line (or of the terminator)
  name_slots parm;      // parameter names, in the order written
  name_slots local;     // the names of the last LOCAL line
  // The forms laid out so far, one per pattern met; a cache of what the
  // fixed fields and body bytes give, hence mutable.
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
// While set, no body line is laid out with short_pieces, so that every
// line is expanded by the general put_line: the twin against which the
// agreement tests and the fuzz target check put_short_line. Set only by
// them, around whole runs; it selects the code and is no state of a run, so
// reset_all_modules leaves it as it is.
extern bool plain_body_expansion;

inline constexpr const char* FNFILE_NAME = "tztztztz.aux";

// Removes the macro-body file and creates it anew (create_temp_fd, under the
// run's lock on the working directory); 0 on success, nonzero on failure.
int open_fnfile();

// Closes the macro-body file; false, after a message, if a write to it had failed.
bool close_fnfile();

// The end of the body file, where the next body is appended.
int32_t fnxposn();

// The form of the body of completed definition `d` for the arguments given
// (bit i set: argument i not empty); a new form has no line laid out yet.
body_form& body_form_of(const defn& d, uint8_t given);

// Lays out the next line of the body of `d` into `form`, read from the body
// file as fetch reads a file; false at the body's terminator line, and while
// the body file ends before it. Such a body (its terminator joined to a last
// line without newline) reads on into whatever the file later holds behind it.
bool extend_body_form(const defn& d, body_form& form);

// Appends `line`, laid out for `parm`, `local` and the pattern `given`, to
// `form` as its next line. The names are looked for as expansion does: at
// every position, parameters before locals and in slot order.
void lay_out_line(const char* line, const name_slots& parm, const name_slots& local,
                  uint8_t given, body_form& form);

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
// The same, also giving in `walked` where the look-up stopped: every byte
// before it is a name character, so it lies within the word at `p`.
defn* find_defn(const char* p, const char*& walked);

// The plain twin of find_defn's walk of the name trie, never used by the
// assembler: the completed definitions tried one by one in the order made,
// the first whose name begins the text at `p` (or null). The agreement
// tests and the fuzz target require the same definition of both.
defn* find_defn_plain(const char* p);

// Fills all 7 slots from the comma list at `p`: items in ' or " quotes may
// hold blanks and commas; an unquoted item keeps 14 characters and a longer
// one ends the list; a blank after a comma ends it too.
void parse_list(name_slots& slots, const char* p);
// The same for an invocation's arguments. A list that does not fit
// arg_slots::TEXT_CHARS keeps what fits.
void parse_list(arg_slots& slots, const char* p);

// Back to the state of a fresh process (the macro-body file must be closed).
void defn_reset();

}  // namespace talpo
