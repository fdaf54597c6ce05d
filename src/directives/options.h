// Option, title, paging, end and macro-line directives: they steer the
// assembly and the listing instead of producing code.
#pragma once

#include <cstdint>

namespace talpo {

// The number the next page header shows: 2 at the start of a run, raised by
// each header written.
extern uint16_t page_number;
// Besides, for each switch with a file, whether "opt" has already reported
// that its file was not created (once per run; kept inside options.cpp).

// "opt": the first keyword of the table that begins the operand sets or clears
// one option switch; none draws "Unrecognized OPT". A switch turned on in
// pass 2 whose file was not created draws one warning per switch and run.
void do_opt();

// "nam" "name" "spc" "ttl": nothing but the label; listed without an address.
void do_ttl();

// "pag" "page": not listed itself; in pass 2, while listing into an existing
// file, writes a page header.
void do_page();

// "end" ".end": stops reading the current source file; an operand becomes the
// start address (and the listed address) and ends the object record.
void do_end();

// "macro" "endm" lines that reach the directive handler: nothing but the label.
void do_macro_line();

// Back to the state of a fresh process.
void options_reset();

}  // namespace talpo
