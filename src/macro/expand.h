// Macro expansion: the running activations, one record per nesting level,
// and the putting in of arguments and generated local labels in place of
// the parameter and local names of each body line read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/state.h"
#include "macro/defn.h"

namespace talpo {

constexpr int ACTV_LEVELS = 24;  // deeper nesting is a fatal error

// A label generated for a local name, kept with COPY_PADDING bytes behind
// it so that it is put in by block copies like any other piece. "??" and at
// most 20 digits: more labels than a 64-bit count could number. Aligned to
// 16 bytes (48 in all), so that an index is cheap to scale.
constexpr size_t MADE_LABEL_CHARS = 22;
struct alignas(16) made_label {
  char text[MADE_LABEL_CHARS + COPY_PADDING] = {};
  uint8_t len = 0;
  std::string_view view() const { return {text, len}; }
  friend bool operator==(const made_label& a, std::string_view b) { return a.view() == b; }
};

// The activation of one nesting level, reused by every later activation
// there. It refers to its definition, which never changes, instead of
// copying its names.
struct actv {
  const defn* def = nullptr;        // the running definition
  body_form* body = nullptr;        // its body laid out for arg (take_arguments)
  uint32_t next_line = 0;           // the body line read next
  arg_slots arg;                    // the invocation's arguments, by position
  std::array<made_label, MACRO_SLOTS> label;  // the label generated for each local name, once used
  uint8_t labels_made = 0;          // bit i set: label slot i holds this activation's label
};

// What expand_next_line found in the running body: a line to deliver, in
// expbuf or in the caller's buffer; a line that is not delivered, since its first byte 0xFF ends the file as in a
// source; the terminator line; the end of the body file before it.
enum class body_read { line, line_in_buf, not_delivered, end, missing };

// Entry 0 is the base record, allocated by the first invocation of the run;
// entries 1 to 24 are the levels, allocated when first reached.
extern std::array<std::unique_ptr<actv>, ACTV_LEVELS + 1> actvmtx;
// The number of bodies running now; 0 means that the source file is read.
extern int actvdepth;
// The number of level records allocated: the deepest level reached so far.
extern int actvcount;
// The last label generated: "??" and at least four digits. It is counted in
// place, in the form of the labels it makes, so that making one is a copy.
extern made_label labelctr;
// The expanded line that expand_line gives. It keeps one character more
// than the statement buffer, so that the reader still sees a longer
// expansion as too long and cuts it.
constexpr int EXPBUF_CHARS = LINE_BUFFER_SIZE;
// Pieces are copied in blocks of this many bytes, which may run past the
// expansion's end by less than a block: expbuf has that much room behind it.
constexpr int EXPBUF_BLOCK = 16;
extern char expbuf[EXPBUF_CHARS + EXPBUF_BLOCK];

// The body line that expand_next_line put into the statement buffer last,
// if its layout fixes its statement fields (see line_fields), else null;
// and the length of its local label, if it begins with one (else 0), by
// which its fields lie further on in the line. The splitter takes the
// fields from here in place of a scan of the label and mnemonic.
extern const body_line* fixed_fields_line;
extern uint8_t fixed_fields_shift;

// The line of fixed fields just delivered, or null for a line to be split by
// a scan; a second call gives null. Called by the splitter once for every
// line getline delivers.
inline const body_line* take_fixed_fields() {
  const body_line* line = fixed_fields_line;
  fixed_fields_line = nullptr;
  return line;
}

// Starts an activation of `defnptr`: 0 when fetch reads its body next, 1
// when it failed (actvdepth unchanged). A 25th nested level is fatal.
int init_actvfunc(defn* defnptr);

// Allocates the base record; 0 on success, 1 after a message.
int init_activmtx();

// The record of the new level actvdepth, filled from `defnptr`, or null.
actv* activat(const defn* defnptr);

// A new record, or null after a message.
std::unique_ptr<actv> alloc_actv();

// Makes `level` the one whose body is read on (each record keeps its own
// place); gives the level, or 0 when the level has no record.
int use_function(int level);

// Ends the running activation; the level below reads on where it stopped.
// Returns the new actvdepth.
int end_function();

// end_function for fetch, at the terminator line of a running body: the
// level below has its record (it was running), so nothing is checked.
inline void end_running_body() { --actvdepth; }

// Gives up every running activation: the source file is read next.
void abandon_activations();

// The argument slots of the running activation, filled by the reader.
arg_slots& activation_args();

// Fills the running activation's arguments from the list at `p` and picks
// the form of its body for them: called once init_actvfunc has started it,
// before expand_next_line reads its first line.
void take_arguments(const char* p);

// Puts the running body's next line, expanded, into the statement buffer
// `buf` (LINE_BUFFER_SIZE bytes) when it is short enough to be sure to fit:
// body_read::line_in_buf; else into expbuf: body_read::line. Moves past a
// line that is not delivered: body_read::not_delivered. At the
// body's terminator line gives body_read::end, and body_read::missing when
// the body file ends before it; neither moves on.
body_read expand_next_line(char* buf);

// The line itself while no body runs, else its expansion (in expbuf), as
// expand_next_line gives it for a body line.
char* expand_line(char* line);

// The length of the last expansion, in expbuf or the caller's buffer.
size_t expansion_length();

// False when the last expansion cannot hold the word "MACRO": none of
// its pieces holds an "M".
bool expansion_may_name_macro();

// Sets labelctr back to "??0000"; called at the start of each pass.
void init_labelctr();

// Advances labelctr and returns it: "??0001" upward, "??10000" after "??9999".
std::string_view next_label();

// Keeps an error found in the line about to be delivered, for
// report_line_errors to report once that line is the current statement.
void note_line_error(const char* msg);

// Reports the errors kept for the current statement through asm_error.
void report_line_errors();

// Back to the state of a fresh process.
void expand_reset();

}  // namespace talpo
