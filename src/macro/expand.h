// Macro expansion: the running activations, one record per nesting level,
// and the putting in of arguments and generated local labels in place of
// the parameter and local names of each body line read, from the body's
// layout (macro/layout). The messages call a macro a "function".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/line.h"
#include "base/state.h"
#include "macro/defn.h"
#include "macro/layout.h"
#include "macro/lists.h"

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
  // Where it was invoked, which its body lines refer to; its outer site
  // (that of the level below) and its count of lines read are fixed when the
  // record is allocated.
  expansion_site site;
  const defn* def = nullptr;        // the running definition
  body_form* body = nullptr;        // its body laid out for arg (take_arguments)
  uint32_t next_line = 0;           // the body line read next
  arg_slots arg;                    // the invocation's arguments, by position
  std::array<made_label, MACRO_SLOTS> label;  // the label generated for each local name, once used
  uint8_t labels_made = 0;          // bit i set: label slot i holds this activation's label
};

// What expand_next_line found in the running body: a line to deliver; a
// line that is not delivered, since its first byte 0xFF ends the file as in
// a source; the terminator line; the end of the body file before it.
enum class body_read { line, not_delivered, end, missing };

// Entries 1 to 24 are the records of the nesting levels, each allocated when
// its level is first reached and kept for the rest of the run; entry 0 stays
// empty (level 0 reads the source file, whose cursor keeps its place).
extern std::array<std::unique_ptr<actv>, ACTV_LEVELS + 1> actvmtx;
// The number of bodies running now; 0 means that the source file is read.
extern int actvdepth;
// The number of level records allocated: the deepest level reached so far.
extern int actvcount;
// The last label generated: "??" and at least four digits. It is counted in
// place, in the form of the labels it makes, so that making one is a copy.
extern made_label labelctr;
// The expanded line of a body line that may not fit the statement buffer.
// It keeps one character more than that buffer, so that the reader still
// sees a longer expansion as too long and cuts it; expansion may copy a
// block of EXPBUF_BLOCK bytes past its end.
constexpr int EXPBUF_CHARS = LINE_BUFFER_SIZE;
extern char expbuf[EXPBUF_CHARS + EXPBUF_BLOCK];

// Starts an activation of `defnptr` one level deeper, invoked by the line
// read last: a line of the running body when one runs, else the line of a
// source file that begins at `source_line`. expand_next_line reads its body
// next, once take_arguments has given it its arguments. A 25th nested level
// is fatal ("function nesting too deep", at the invoking line).
void init_actvfunc(defn* defnptr, source_position source_line);

// Ends the running activation, at its body's terminator line: the level
// below reads on where it stopped (each record keeps its own place).
// Returns the new actvdepth.
int end_function();

// Gives up every running activation: the source file is read next.
void abandon_activations();

// Fills the running activation's arguments from the list at `p` and picks
// the form of its body for them: called once init_actvfunc has started it,
// before expand_next_line reads its first line.
void take_arguments(const char* p);

// Reads the running body's next line, expanded, into `line`: its text in the
// statement buffer `buf` (LINE_BUFFER_SIZE bytes) when it is sure to fit,
// with the fields its layout foresees (see body_line), else in expbuf; its
// length; where the body line was written, and the running activation as
// the invocation it comes from. body_read::line then. Moves past a line
// that is not delivered: body_read::not_delivered. At the body's terminator
// line gives body_read::end, and body_read::missing when the body file ends
// before it; neither moves on. Only the text, the length, the origin, the
// invocation and the fields (left as they are where nothing is foreseen)
// are set.
body_read expand_next_line(char* buf, delivered_line& line);

// False when the last expansion cannot hold the word "MACRO": none of
// its pieces holds an "M".
bool expansion_may_name_macro();

// Sets labelctr back to "??0000"; called at the start of each pass.
void init_labelctr();

// Advances labelctr and returns it: "??0001" upward, "??10000" after "??9999".
std::string_view next_label();

// Back to the state of a fresh process.
void expand_reset();

}  // namespace talpo
