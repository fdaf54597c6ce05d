#include "driver/driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "directives/cond.h"
#include "directives/pseudo.h"
#include "driver/diag.h"
#include "expr/eval.h"
#include "expr/fwdref.h"
#include "expr/symfile.h"
#include "expr/symtab.h"
#include "frontend/dispatch.h"
#include "frontend/fields.h"
#include "frontend/reader.h"
#include "macro/macro.h"
#include "output/emit.h"
#include "output/listing.h"

namespace talpo {

uint16_t opt_list, opt_cycles, opt_symbols, opt_xref, opt_bin, opt_s19, opt_hex;
std::vector<std::string> source_files;
int file_count = 0;
int file_index = 0;
uint16_t pass_number = 1;
int32_t line_number = 0;
uint16_t end_seen = 0;
std::string name_s19, name_hex, name_bin, name_lst, name_sym, name_crf;
FILE* s19_file = nullptr;
FILE* hex_file = nullptr;
FILE* bin_file = nullptr;
FILE* lst_file = nullptr;
FILE* sym_file = nullptr;
FILE* crf_file = nullptr;

namespace {

// One output file of the table below: created between the passes when its
// switch is on, in this order.
struct output_kind {
  uint16_t* option;
  std::string* name;
  FILE** stream;
  const char* extension;
  const char* mode;
  const char* create_failed;
};

const output_kind output_kinds[] = {
    {&opt_s19, &name_s19, &s19_file, ".s19", "w", "Can't create object file"},
    {&opt_hex, &name_hex, &hex_file, ".hex", "w", "Can't create HEX file"},
    {&opt_bin, &name_bin, &bin_file, ".bin", "wb", "Can't create binary file"},
    {&opt_list, &name_lst, &lst_file, ".lst", "w", "Can't create list file"},
    {&opt_symbols, &name_sym, &sym_file, ".sym", "w", "Can't create symbol file"},
    {&opt_xref, &name_crf, &crf_file, ".crf", "w", "Can't create cross reference file"},
};

struct switch_rule {
  const char* name;
  uint16_t* option;
  uint16_t value;
};

const switch_rule switch_rules[] = {
    {"l", &opt_list, 1},   {"nol", &opt_list, 0},    {"c", &opt_cycles, 1},
    {"noc", &opt_cycles, 0}, {"s", &opt_symbols, 1}, {"cre", &opt_xref, 1},
    {"bin", &opt_bin, 1},  {"s19", &opt_s19, 1},     {"hex", &opt_hex, 1},
};


// Applies one switch argument (already without its leading "-" where it had one).
void apply_switch(const char* arg) {
  std::string name(arg);
  for (char& c : name) c = static_cast<char>(to_lower(static_cast<unsigned char>(c)));
  for (const switch_rule& rule : switch_rules) {
    if (name == rule.name) *rule.option = rule.value;
  }
}

// Sources are the arguments before the first one that begins with "-"; from
// that one on every argument is a switch, and only the first loses its "-".
void read_command_line(int argc, char** argv) {
  int i = 1;
  for (; i < argc && argv[i][0] != '-'; ++i) source_files.emplace_back(argv[i]);
  file_count = static_cast<int>(source_files.size());
  for (int first = i; i < argc; ++i) apply_switch(i == first ? argv[i] + 1 : argv[i]);
}

struct file_closer {
  void operator()(FILE* fp) const { std::fclose(fp); }
};

// Opens a source file for reading; a directory does not count as readable.
FILE* open_source(const std::string& name) {
  FILE* fp = std::fopen(name.c_str(), "r");
  if (!fp) return nullptr;
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(fp);
    return nullptr;
  }
  return fp;
}

// One pass over every source file. A file that cannot be opened or read is
// an error: its code would be missing from the output.
void run_pass() {
  line_number = 0;
  for (file_index = 1; file_index <= file_count; ++file_index) {
    const std::string& name = source_files[file_index - 1];
    // Closed however the file's assembly ends, a fatal error included.
    const std::unique_ptr<FILE, file_closer> fp(open_source(name));
    if (!fp) {
      std::printf("as: can't open %s\n", name.c_str());
      count_error();
      continue;
    }
    assemble_file(fp.get());
    if (std::ferror(fp.get())) {
      std::printf("as: can't read %s\n", name.c_str());
      count_error();
    }
  }
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Creating an output file over a source file would destroy the source
// before pass 2 reads it.
void refuse_overwriting_source(const std::string& output, const char* create_failed) {
  for (const std::string& src : source_files) {
    if (same_file(output, src)) {
      std::printf("%s: %s is a source file\n", create_failed, output.c_str());
      throw fatal_stop{EXIT_FATAL};
    }
  }
}

// Flushes and closes `fp`; reports a write error naming the file.
bool close_checked(FILE*& fp, const std::string& name) {
  if (!fp) return true;
  bool ok = !std::ferror(fp);
  errno = 0;
  if (std::fflush(fp) != 0) ok = false;
  int err = errno;
  if (std::fclose(fp) != 0) {
    ok = false;
    if (!err) err = errno;
  }
  fp = nullptr;
  if (!ok) {
    if (err)
      std::printf("Can't write %s: %s\n", name.c_str(), std::strerror(err));
    else
      std::printf("Can't write %s\n", name.c_str());
  }
  return ok;
}

// Closes every file of the run; a write error turns the status into 255 so
// that a truncated file is never reported as success.
int close_all_files(int status) {
  bool ok = true;
  for (const output_kind& k : output_kinds) ok &= close_checked(*k.stream, *k.name);
  if (!close_fnfile()) {
    std::printf("Can't write temp file %s\n", FNFILE_NAME);
    ok = false;
  }
  if (!fwd_close()) {  // last: releases the lock that serialises runs in one directory
    std::printf("Can't write temp file %s\n", FWD_FILE_NAME);
    ok = false;
  }
  return ok ? status : EXIT_FATAL;
}

int run(int argc, char** argv) {
  print_banner();
  // A first argument that is a switch names no source file.
  if (argc < 2 || argv[1][0] == '-') {
    print_usage();
    return EXIT_USAGE;
  }
  init_assembly(argv[1]);
  read_command_line(argc, argv);

  run_pass();
  if (error_count != 0) return error_status();

  pass_number = 2;
  reset_pass();
  open_outputs();
  run_pass();

  if (opt_symbols == 1 && sym_file) write_sym();
  if (opt_xref == 1 && crf_file) write_crf();
  write_end_records();
  return error_status();
}

}  // namespace

void reset_all_modules() {
  diag_reset();
  reader_reset();
  fields_reset();
  dispatch_reset();
  eval_reset();
  fwd_reset();
  symtab_reset();
  emit_reset();
  listing_reset();
  cond_reset();
  pseudo_reset();
  macro_reset();

  opt_list = opt_cycles = opt_symbols = opt_xref = opt_bin = opt_s19 = opt_hex = 0;
  source_files.clear();
  file_count = file_index = 0;
  pass_number = 1;
  line_number = 0;
  end_seen = 0;
  for (const output_kind& k : output_kinds) {
    k.name->clear();
    *k.stream = nullptr;
  }
}

int talpo_main(int argc, char** argv) {
  reset_all_modules();
  int status;
  try {
    status = run(argc, argv);
  } catch (const fatal_stop& stop) {
    status = stop.status;
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
    status = EXIT_FATAL;
  }
  status = close_all_files(status);
  std::fflush(stdout);
  return status;
}

const char* current_source_name() {
  if (file_index < 1 || file_index > file_count) return "";
  return source_files[file_index - 1].c_str();
}

void print_banner() { std::printf("\nCross-assembler, 6502 microprocessor  v%s\n", TALPO_VERSION); }

void print_usage() {
  static const char* const lines[] = {
      "Usage: TALPO [filename(s)] -switch {switch ...}\n",
      "\n\n switches:\n",
      "\t l    --create listing (default)\n",
      "\t nol  --do not create listing\n",
      "\t c    --include cycle count\n",
      "\t noc  --omit cycle count\n",
      "\t s    --generate symbol table\n",
      "\t cre  --generate cross-ref\n",
      "\t bin  --binary image output\n",
      "\t s19  --Motorola S-record output\n",
      "\t hex  --Intel HEX output\n",
  };
  for (const char* line : lines) std::fputs(line, stdout);
}

std::string output_base_name(const std::string& arg) {
  size_t name_start = arg.rfind('/');
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = arg.find('.', name_start);
  return dot == std::string::npos ? arg : arg.substr(0, dot);
}

// The error count and the location counter start at 0 from reset_all_modules.
void init_assembly(const char* first_arg) {
  init_labelctr();
  pass_number = 1;
  opt_list = 1;
  opt_cycles = 0;
  opt_symbols = 1;
  opt_xref = 0;
  opt_bin = 0;
  opt_s19 = 0;
  opt_hex = 0;
  listing_new_line();
  const std::string base = output_base_name(first_arg);
  for (const output_kind& k : output_kinds) *k.name = base;
  fwd_create();
}

void reset_pass() {
  init_labelctr();
  emit_reset_pass();
  listing_new_line();
  fwd_rewind();
}

void open_outputs() {
  for (const output_kind& k : output_kinds) {
    if (*k.option != 1) continue;
    *k.name += k.extension;
    refuse_overwriting_source(*k.name, k.create_failed);
    *k.stream = std::fopen(k.name->c_str(), k.mode);
    if (!*k.stream) fatal_error(k.create_failed);
  }
}

void assemble_file(FILE* fp) {
  std::printf("Pass %d\n", pass_number);
  end_seen = 0;
  reader_set_source(fp);
  while (!end_seen) {
    if (!getline(line_buffer)) break;
    if (line_number < INT32_MAX) ++line_number;
    listing_new_line();
    if (split_fields()) dispatch_statement();
    if (pass_number == 2 && opt_list == 1 && !no_list) list_line();
    end_statement_bytes();
    end_statement();
  }
  flush_record();
}

}  // namespace talpo
