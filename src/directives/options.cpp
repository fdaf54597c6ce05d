#include "directives/options.h"

#include <cstdio>

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"
#include "expr/eval.h"
#include "output/emit.h"
#include "output/listing.h"

namespace talpo {

uint16_t page_number = 2;

namespace {

// A switch that "opt" can change, with the file that exists only if the
// switch was on at the end of pass 1 (null for the cycle counts, which go
// into the listing).
struct opt_switch {
  uint16_t* flag;
  FILE** file;
  const char* file_kind;
  bool warned;  // the missing file has been reported in this run
};

enum { SW_LIST, SW_CYCLES, SW_SYMBOLS, SW_XREF, SW_BIN, SW_S19, SW_COUNT };

opt_switch switches[SW_COUNT] = {
    {&opt_list, &lst_file, "listing file", false},     {&opt_cycles, nullptr, nullptr, false},
    {&opt_symbols, &sym_file, "symbol file", false},   {&opt_xref, &crf_file, "cross reference file", false},
    {&opt_bin, &bin_file, "binary file", false},       {&opt_s19, &s19_file, "object file", false},
};

struct opt_keyword {
  const char* word;
  int sw;
  uint16_t value;
};

// Tried in this order; only the all-small and the all-capital forms count.
constexpr opt_keyword opt_keywords[] = {
    {"l", SW_LIST, 1},       {"L", SW_LIST, 1},       {"nol", SW_LIST, 0},     {"NOL", SW_LIST, 0},
    {"c", SW_CYCLES, 1},     {"C", SW_CYCLES, 1},     {"noc", SW_CYCLES, 0},   {"NOC", SW_CYCLES, 0},
    {"contc", SW_CYCLES, 1}, {"CONTC", SW_CYCLES, 1}, {"s", SW_SYMBOLS, 1},    {"S", SW_SYMBOLS, 1},
    {"cre", SW_XREF, 1},     {"CRE", SW_XREF, 1},     {"bin", SW_BIN, 1},      {"BIN", SW_BIN, 1},
    {"s19", SW_S19, 1},      {"S19", SW_S19, 1},
};

// The output files were created from the switches as pass 1 left them: a
// switch that pass 2 turns on may have no file, and nothing is written then.
void warn_if_file_missing(opt_switch& sw, const char* word) {
  if (pass_number != 2 || !sw.file || *sw.file || sw.warned) return;
  sw.warned = true;
  char msg[96];
  std::snprintf(msg, sizeof msg, "OPT %s: %s was not created, nothing is written to it", word, sw.file_kind);
  asm_warning(msg);
}

}  // namespace

void do_opt() {
  set_show_address(0);
  for (const opt_keyword& k : opt_keywords) {
    if (!match_word(operand_field, k.word)) continue;
    opt_switch& sw = switches[k.sw];
    set_option(*sw.flag, k.value);
    if (k.value == 1) warn_if_file_missing(sw, k.word);
    return;
  }
  asm_error("Unrecognized OPT");
}

void do_ttl() { set_show_address(0); }

void do_page() {
  set_show_address(0);
  set_no_list();
  if (pass_number != 2 || opt_list != 1 || !lst_file) return;
  std::fprintf(lst_file, "\f%-10s%35spage %3d\n", current_source_name(), "", page_number);
  page_number = static_cast<uint16_t>(page_number + 1);
}

void do_end() {
  set_end_seen(1);
  if (!operand_field[0]) return;
  eval_expr();
  set_stmt_address(expr_value);
  set_start_address(expr_value);
  flush_record();
}

void do_macro_line() { set_show_address(0); }

void options_reset() {
  page_number = 2;
  for (opt_switch& sw : switches) sw.warned = false;
}

}  // namespace talpo
