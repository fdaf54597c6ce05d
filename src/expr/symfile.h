// Symbol and cross-reference files, written from the symbol table after pass 2.
#pragma once

namespace talpo {

// Writes the symbol file lines to sym_file.
void write_sym();

// Writes the cross-reference entries to crf_file.
void write_crf();

}  // namespace talpo
