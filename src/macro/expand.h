// Macro expansion: the running activations, one record per nesting level,
// and the putting in of arguments and generated local labels in place of
// the parameter and local names of each body line read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/state.h"
#include "macro/defn.h"

namespace talpo {

constexpr int ACTV_LEVELS = 24;  // deeper nesting is a fatal error

// The activation of one nesting level, reused by every later activation there.
struct actv {
  std::string name;    // the definition's name
  int32_t pos = 0;     // where this level's body is read on in fnfile
  name_slots parm;     // the definition's parameter names
  name_slots arg;      // the invocation's arguments, by position
  name_slots local;    // the definition's local names
  name_slots label;    // the label generated for each local name, once used
};

// Entry 0 keeps the fnfile position outside every expansion; entries 1 to
// 24 are the levels, allocated when first reached.
extern std::array<std::unique_ptr<actv>, ACTV_LEVELS + 1> actvmtx;
// The number of bodies running now; 0 means that the source file is read.
extern int actvdepth;
// The number of level records allocated: the deepest level reached so far.
extern int actvcount;
// The last label generated: "??" and at least four digits.
extern std::string labelctr;
// The expanded line that expand_line gives. It keeps one character more
// than the statement buffer, so that the reader still sees a longer
// expansion as too long and cuts it.
constexpr int EXPBUF_CHARS = LINE_BUFFER_SIZE;
extern char expbuf[EXPBUF_CHARS + 1];

// Starts an activation of `defnptr`: 0 when fetch reads its body next, 1
// when it failed (actvdepth unchanged). A 25th nested level is fatal.
int init_actvfunc(defn* defnptr);

// Allocates the base record; 0 on success, 1 after a message.
int init_activmtx();

// The record of the new level actvdepth, filled from `defnptr`, or null.
actv* activat(const defn* defnptr);

// A new record, or null after a message.
std::unique_ptr<actv> alloc_actv();

// Moves the body read position to the `pos` of `level`; gives the level,
// or 0 when the level has no record.
int use_function(int level);

// Ends the running activation; the level below reads on where it stopped.
// Returns the new actvdepth.
int end_function();

// Gives up every running activation: the source file is read next.
void abandon_activations();

// The argument slots of the running activation, filled by the reader.
name_slots& activation_args();

// The line itself while no body runs, else its expansion (in expbuf).
char* expand_line(char* line);

// Sets labelctr back to "??0000"; called at the start of each pass.
void init_labelctr();

// Advances labelctr and returns it: "??0001" upward, "??10000" after "??9999".
const std::string& next_label();

// Keeps an error found in the line about to be delivered, for
// report_line_errors to report once that line is the current statement.
void note_line_error(const char* msg);

// Reports the errors kept for the current statement through asm_error.
void report_line_errors();

// Back to the state of a fresh process.
void expand_reset();

}  // namespace talpo
