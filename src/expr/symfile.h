// Symbol and cross-reference files, written from the symbol table after pass 2.
#pragma once

namespace talpo {

// Writes one line per symbol to sym_file, in ascending name order:
// "%04X %s\n" with the value and the name.
void write_sym();

// Writes one entry per symbol to crf_file, in ascending name order: the name
// padded to 10, the value, "*", then every reference line as "%04d ", 10 on
// the first line and 11 on each further one (indented by 22 blanks).
void write_crf();

}  // namespace talpo
