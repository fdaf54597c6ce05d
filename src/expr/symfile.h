// Symbol and cross-reference files, written from the symbol table after pass
// 2, both in the report order: ascending byte order of the names.
#pragma once

#include <span>
#include <vector>

#include "expr/symtab.h"

namespace talpo {

// Every symbol in ascending byte order of the names (capitals before small
// letters, a name before the longer names it begins): sorted at the first
// call after an insertion, in time linear in the bytes of the names. Held
// until the next insertion or reset, in the symbol table's lent memory once
// its look-ups have ended (symtab_end_lookups).
std::span<const symbol_entry* const> symbols_by_name();

// The plain twin of symbols_by_name, never used by the assembler: every
// symbol, sorted by comparing whole names. The agreement tests and the fuzz
// target require both to give the same order.
std::vector<const symbol_entry*> symbols_by_name_plain();

// Writes one line per symbol to sym_file, in ascending name order:
// "%04X %s\n" with the value and the name.
void write_sym();

// Writes one entry per symbol to crf_file, in ascending name order: the name
// padded to 10, the value, "*", then every reference line as "%04d ", 10 on
// the first line and 11 on each further one (indented by 22 blanks).
void write_crf();

// Forgets the report order (the table is emptied with it).
void symfile_reset();

}  // namespace talpo
