// Macro processor: the definition store (bodies kept in "tztztztz.aux") and
// the expansion of invocations with arguments and local labels.
#pragma once

#include <cstdint>

#include <cstdio>

namespace talpo {

constexpr int MACRO_SLOTS = 7;       // parameters, locals or arguments per list
constexpr int MACRO_SLOT_SIZE = 15;  // 14 characters and a NUL

struct name_slots {
  char slot[MACRO_SLOTS][MACRO_SLOT_SIZE] = {};
};

struct defn;  // one stored definition

// Nonzero while a definition is open, from its "MACRO" line to its "ENDM" line.
extern uint16_t defining;
// Number of macro bodies running now; 0 means that the source file is read.
extern int actvdepth;
// The macro-body file "tztztztz.aux".
extern FILE* fnfile;

inline constexpr const char* FNFILE_NAME = "tztztztz.aux";

// Creates or empties the macro-body file; 0 on success.
int open_fnfile();

// Closes the macro-body file; false, after a message, if a write to it had failed.
bool close_fnfile();

// Reads the next line piece of the running body into `buf` (at most size-1
// characters, up to and including a newline); false when nothing was read.
bool read_body_line(char* buf, int size);

// The line itself while no body runs, else its expansion.
char* expand_line(char* line);

// The first completed definition whose name begins the text at `p`, or null.
defn* find_defn(const char* p);

// Starts an activation of `d`: 0 on success, 1 on failure.
int init_actvfunc(defn* d);

// The argument slots of the running activation.
name_slots& activation_args();

// Fills `slots` from the comma list at `p`.
void parse_list(name_slots& slots, const char* p);

// Opens, records or closes a definition; returns the line unchanged.
char* scan_defn(char* line);

// Ends the running activation; returns the new actvdepth.
int end_function();

// Sets the local-label counter back to "??0000".
void init_labelctr();

// Back to the state of a fresh process (the macro-body file must be closed).
void macro_reset();

}  // namespace talpo
