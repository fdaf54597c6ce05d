#include "driver/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/chars.h"
#include "base/diag.h"
#include "base/lines.h"
#include "base/state.h"
#include "directives/cond.h"
#include "directives/options.h"
#include "directives/pseudo.h"
#include "driver/guard.h"
#include "driver/sources.h"
#include "expr/eval.h"
#include "expr/fwdref.h"
#include "expr/symfile.h"
#include "expr/symtab.h"
#include "frontend/dispatch.h"
#include "frontend/fields.h"
#include "frontend/reader.h"
#include "macro/defn.h"
#include "macro/expand.h"
#include "macro/names.h"
#include "output/emit.h"
#include "output/listing.h"
#include "output/map.h"

namespace talpo {

namespace {

// One output file of the table below: created between the passes when its
// switch is on, in this order, which is also the order in which their locks
// are taken (see create_output).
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
    {&opt_map, &name_map, &map_file, ".map", "w", "Can't create map file"},
};
static_assert(std::size(output_kinds) <= MAX_OUTPUT_FILES);

// A command-line switch. `help` is set for talpo's own switches only, which
// --help lists after the dialect's usage text.
struct switch_rule {
  const char* name;
  uint16_t* option;
  uint16_t value;
  const char* help;
};

const switch_rule switch_rules[] = {
    {"l", &opt_list, 1, nullptr},     {"nol", &opt_list, 0, nullptr},   {"c", &opt_cycles, 1, nullptr},
    {"noc", &opt_cycles, 0, nullptr}, {"s", &opt_symbols, 1, nullptr},  {"cre", &opt_xref, 1, nullptr},
    {"bin", &opt_bin, 1, nullptr},    {"s19", &opt_s19, 1, nullptr},    {"hex", &opt_hex, 1, nullptr},
    {"map", &opt_map, 1, "memory map file"},
    {"gnu", &opt_gnu, 1, "messages as FILE:LINE: error: MESSAGE, for editors"},
};

// The binary image's file name (without its directory), which the memory map
// describes whether or not the image is written.
std::string image_name;

// The line number at which count_line calls out before it counts the next
// line: the last number a pass may reach, or, while the memory map is being
// made, the number of the line assembled last. So the map hears where every
// line begins and where it left the location counter, without a test of
// its own on the way of each line.
int32_t line_watch = INT32_MAX;

// The bytes of every source file, read once in pass 1; pass 2 assembles the
// same bytes, so a pipe, a FIFO or a file rewritten during the run gives the
// program that pass 1 saw. A file that could not be read has no entry.
std::vector<source_bytes> source_text;
std::vector<bool> source_read;

// Applies one switch argument (already without its leading "-" where it had one).
void apply_switch(const char* arg) {
  std::string name(arg);
  for (char& c : name) c = static_cast<char>(to_lower(static_cast<unsigned char>(c)));
  for (const switch_rule& rule : switch_rules) {
    if (name == rule.name) set_option(*rule.option, rule.value);
  }
}

// Sources are the arguments before the first one that begins with "-".
int first_switch_index(int argc, char** argv) {
  int i = 1;
  while (i < argc && argv[i][0] != '-') ++i;
  return i;
}

// From the first switch argument on every argument is a switch, and only the
// first loses its "-".
void read_command_line(int argc, char** argv) {
  const int first = first_switch_index(argc, argv);
  source_files.assign(argv + 1, argv + first);
  file_count = static_cast<int>(source_files.size());
  for (int i = first; i < argc; ++i) apply_switch(i == first ? argv[i] + 1 : argv[i]);
}

// Before any file is created, and before any lock but the working
// directory's: refuses sources that cannot be assembled safely, then waits
// for any other process that holds a lock on the first source.
void guard_sources(int argc, char** argv) {
  const std::vector<std::string> sources(argv + 1, argv + first_switch_index(argc, argv));
  lock_working_directory();
  check_sources(sources);
  lock_first_source(sources.front());
}

// The most bytes one source may hold (see set_source_size_limit).
size_t source_size_limit = DEFAULT_SOURCE_SIZE_LIMIT;

// Reads a whole source file into `bytes`; a directory does not count as
// readable. The first source is read through the descriptor that holds its
// lock when that is still the file of that name.
read_outcome read_source(size_t index, const std::string& name, source_bytes& bytes) {
  struct stat st;
  if (index == 0) {
    const int locked = take_locked_first_source(name, st);
    if (locked >= 0) return hold_source(name, locked, st, source_size_limit, bytes);
  }
  int fd;
  while ((fd = open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return READ_CANT_OPEN;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return READ_CANT_OPEN;
  }
  const read_outcome r = hold_source(name, fd, st, source_size_limit, bytes);
  close(fd);
  return r;
}

// Pass 1 reads each source file at its turn; one that cannot be opened or
// read is an error, since its code would be missing from the output.
void load_source(size_t i) {
  const std::string& name = source_files[i];
  const read_outcome r = read_source(i, name, source_text[i]);
  source_read[i] = r == READ_OK;
  if (r == READ_OK) return;
  if (r == READ_TOO_LONG) {
    std::printf("Source too long: %s holds more than %zu bytes\n", name.c_str(), source_size_limit);
    throw fatal_stop{EXIT_FATAL};
  }
  std::printf(r == READ_CANT_OPEN ? "as: can't open %s\n" : "as: can't read %s\n", name.c_str());
  count_error();
}

// One pass over every source file; pass 2 assembles the bytes of pass 1.
void run_pass() {
  line_number = 0;
  source_text.resize(source_files.size());
  source_read.resize(source_files.size());
  for (file_index = 1; file_index <= file_count; ++file_index) {
    const size_t i = static_cast<size_t>(file_index - 1);
    if (pass_number == 1) load_source(i);
    if (source_read[i]) assemble_file(source_text[i].view());
  }
}

// After pass 2 nothing reads the sources again: their memory is given back
// before the reports are sorted and written, which may then reuse it.
void release_sources() { source_text.clear(); }

// Closes every file of the run; a write error turns the status into 255 so
// that a truncated file is never reported as success.
int close_all_files(int status) {
  bool ok = true;
  for (const output_kind& k : output_kinds) ok &= close_checked(*k.stream, k.name->c_str(), 0);
  ok &= close_fnfile();
  ok &= fwd_close();  // last: releases the lock that serialises runs in one directory
  return ok ? status : EXIT_FATAL;
}

// talpo's own switches, beyond the dialect's usage text.
void print_own_switches() {
  std::fputs("\n talpo's own switches:\n", stdout);
  for (const switch_rule& rule : switch_rules)
    if (rule.help) std::printf("\t %-4s --%s\n", rule.name, rule.help);
}

// The two conventional flags, honoured only as the whole first argument:
// "--version" prints one line that scripts can read; "--help" is the usage
// text as a success. Returns the exit status, or nothing for any other argument.
std::optional<int> conventional_flag(std::string_view arg) {
  if (arg == "--version") {
    std::printf("talpo %s\n", TALPO_VERSION);
    return 0;
  }
  if (arg == "--help") {
    print_banner();
    print_usage();
    print_own_switches();
    return 0;
  }
  return std::nullopt;
}

int run(int argc, char** argv) {
  if (argc >= 2) {
    if (const std::optional<int> status = conventional_flag(argv[1])) return *status;
  }
  print_banner();
  // A first argument that is a switch names no source file.
  if (argc < 2 || argv[1][0] == '-') {
    print_usage();
    return EXIT_USAGE;
  }
  guard_sources(argc, argv);
  init_assembly(argv[1]);
  read_command_line(argc, argv);

  run_pass();
  if (error_count != 0) return error_status();

  pass_number = 2;
  symtab_begin_pass_two();
  reset_pass();
  open_outputs();
  run_pass();
  release_sources();
  symtab_end_lookups();

  if (opt_symbols == 1 && sym_file) write_sym();
  if (opt_xref == 1 && crf_file) write_crf();
  if (map_file) write_map(image_name.c_str());
  write_end_records();
  return error_status();
}

}  // namespace

size_t set_source_size_limit(size_t bytes) { return std::exchange(source_size_limit, bytes); }

void reset_all_modules() {
  state_reset();
  diag_reset();
  reader_reset();
  eval_reset();
  fwd_reset();
  symtab_reset();
  symfile_reset();
  emit_reset();
  listing_reset();
  cond_reset();
  options_reset();
  defn_reset();
  names_reset();
  expand_reset();
  map_reset();
  lines_reset();
  guard_reset();
  image_name.clear();
  line_watch = INT32_MAX;
  source_text.clear();
  source_read.clear();
  sources_reset();
}

int talpo_main(int argc, char** argv) {
  reset_all_modules();
  guard_begin_run();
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
  guard_end_run();
  return status;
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
  set_option(opt_list, 1);
  set_option(opt_cycles, 0);
  set_option(opt_symbols, 1);
  set_option(opt_xref, 0);
  set_option(opt_bin, 0);
  set_option(opt_s19, 0);
  set_option(opt_hex, 0);
  set_option(opt_map, 0);
  listing_new_line();
  const std::string base = output_base_name(first_arg);
  for (const output_kind& k : output_kinds) *k.name = base;
  image_name = base.substr(base.rfind('/') + 1) + ".bin";
  fwd_create();
}

void reset_pass() {
  init_labelctr();
  emit_reset_pass();
  listing_new_line();
  fwd_rewind();
}

void open_outputs() {
  // Large buffers cut the write calls of a big listing sixteenfold; each
  // stream is closed before the next run opens it again.
  constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;
  static char buffers[std::size(output_kinds)][OUTPUT_BUFFER_SIZE];
  release_first_source();
  for (size_t i = 0; i < std::size(output_kinds); ++i) {
    const output_kind& k = output_kinds[i];
    if (*k.option != 1) continue;
    *k.name += k.extension;
    *k.stream = create_output(*k.name, k.mode, k.create_failed);
    if (!*k.stream) fatal_error(k.create_failed);
    std::setvbuf(*k.stream, buffers[i], _IOFBF, OUTPUT_BUFFER_SIZE);
  }
}

[[gnu::noinline]] static void watched_line(const delivered_line& line) {
  // The running line number cannot count past INT32_MAX: stopping is the only
  // way not to give two statements one number (and mismatch forward references).
  if (line_number == INT32_MAX) fatal_error("Too many lines: a pass reads at most 2147483647");
  map_line_ends(location_counter);
  const source_position place = line.place_in_source();
  map_line_begins(location_counter,
                  map_place{static_cast<int>(place.file), static_cast<int32_t>(line_of(place)), line_number + 1});
  line_watch = line_number + 1;
}

// Called once `line` has been read, before it is assembled.
static void count_line(const delivered_line& line) {
  if (line_number == line_watch) [[unlikely]] watched_line(line);
  ++line_number;
}

void assemble_file(std::string_view bytes) {
  std::printf("Pass %d\n", pass_number);
  set_end_seen(0);
  reader_set_source(bytes);
  if (map_file) line_watch = line_number;  // pass 2 of a run that writes the memory map
  while (!end_seen) {
    const delivered_line* line = getline(line_buffer);
    if (!line) break;
    count_line(*line);
    listing_new_line();
    report_line_errors(*line);  // found while the line was read, before it was the statement
    if (split_fields(*line)) dispatch_statement();
    // The option first: with the listing off, each line makes one test.
    if (opt_list == 1 && pass_number == 2 && !no_list) list_line();
    end_statement_bytes();
    set_stmt_cycles(0);
  }
  if (map_file) map_line_ends(location_counter);  // before the record breaks at the file's end
  flush_record();
}

}  // namespace talpo
