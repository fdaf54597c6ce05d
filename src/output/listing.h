// Listing file: one line per source line in pass 2, with line number,
// address, code bytes, optional cycle count and the source text.
#pragma once

#include <cstdint>

namespace talpo {

// Per-line flags, cleared by listing_new_line before each line and set by directives.
extern uint16_t show_address;  // show stmt_address although no byte was emitted
extern uint16_t no_list;       // do not list this line

// Sets or clears show_address for the current line (directives).
void set_show_address(uint16_t value);

// Keeps the current line out of the listing ("page").
void set_no_list();

// Clears the per-line flags; the driver calls it before each line.
void listing_new_line();

// Writes the listing line of the current statement to lst_file, if it exists.
void list_line();

// Back to the state of a fresh process.
void listing_reset();

}  // namespace talpo
