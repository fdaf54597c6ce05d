/*
 * Defines the assembler's shared state and its small accessors; state_reset repeats the initial
 * values by hand, so a variable added or a starting value changed here needs the same change
 * there.
 */
#include "base/state.h"

namespace talpo {

uint16_t opt_list, opt_cycles, opt_symbols, opt_xref, opt_bin, opt_s19, opt_hex, opt_map, opt_gnu;
uint16_t pass_number = 1;
int32_t line_number = 0;
std::vector<std::string> source_files;
int file_count = 0;
int file_index = 0;
std::string name_s19, name_hex, name_bin, name_lst, name_sym, name_crf, name_map;
FILE* s19_file = nullptr;
FILE* hex_file = nullptr;
FILE* bin_file = nullptr;
FILE* lst_file = nullptr;
FILE* sym_file = nullptr;
FILE* crf_file = nullptr;
FILE* map_file = nullptr;
char line_buffer[LINE_BUFFER_SIZE];
char label_field[LINE_BUFFER_SIZE + 1];
char mnemonic_field[MNEMONIC_CHARS + 1];
char operand_field[LINE_BUFFER_SIZE + 1];
uint16_t firstpass = 1;
uint16_t stmt_address = 0;
int16_t stmt_cycles = 0;
uint16_t end_seen = 0;

void set_option(uint16_t& flag, uint16_t value) { flag = value; }

const char* source_name(int index) {
  // With two files, indexes 1 and 2 select elements 0 and 1, while 0, the value before the first
  // file, gives "". The bound is file_count, which must therefore never exceed
  // source_files.size().
  if (index < 1 || index > file_count) return "";
  return source_files[static_cast<size_t>(index - 1)].c_str();
}

const char* current_source_name() { return source_name(file_index); }

void set_stmt_address(uint16_t value) { stmt_address = value; }
void set_stmt_cycles(int16_t value) { stmt_cycles = value; }
void add_stmt_cycles(int16_t extra) { stmt_cycles = static_cast<int16_t>(stmt_cycles + extra); }
void set_end_seen(uint16_t value) { end_seen = value; }

void state_reset() {
  opt_list = opt_cycles = opt_symbols = opt_xref = opt_bin = opt_s19 = opt_hex = opt_map = opt_gnu = 0;
  pass_number = 1;
  line_number = 0;
  source_files.clear();
  file_count = file_index = 0;
  for (std::string* name : {&name_s19, &name_hex, &name_bin, &name_lst, &name_sym, &name_crf, &name_map})
    name->clear();
  // This only forgets the streams without closing them, so the files must be closed before the
  // reset.
  s19_file = hex_file = bin_file = lst_file = sym_file = crf_file = map_file = nullptr;
  // A leading NUL empties each text; the bytes after it keep their old contents.
  line_buffer[0] = label_field[0] = mnemonic_field[0] = operand_field[0] = '\0';
  firstpass = 1;
  stmt_address = 0;
  stmt_cycles = 0;
  end_seen = 0;
}

}  // namespace talpo
