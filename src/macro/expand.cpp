#include "macro/expand.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"

namespace talpo {

std::array<std::unique_ptr<actv>, ACTV_LEVELS + 1> actvmtx;
int actvdepth = 0;
int actvcount = 0;
std::string labelctr;
char expbuf[EXPBUF_CHARS + 1];

namespace {

// The base record is allocated by the first invocation of the run.
bool activmtx_pending = true;

// Errors of the line about to be delivered; a line can raise each kind once.
constexpr int MAX_LINE_ERRORS = 2;
const char* line_errors[MAX_LINE_ERRORS];
int line_error_count = 0;

// The expansion written so far into expbuf: what passes EXPBUF_CHARS is
// dropped, while the line is still scanned to the end so that every local
// label it uses is generated.
size_t exp_len = 0;

void put_text(const char* text, size_t n) {
  const size_t room = static_cast<size_t>(EXPBUF_CHARS) - exp_len;
  if (n > room) n = room;
  std::memcpy(expbuf + exp_len, text, n);
  exp_len += n;
}

void put_text(const std::string& text) { put_text(text.data(), text.size()); }

// The first bytes of the names of one activation: at any other byte no
// name can begin, so the line is copied on without a search.
struct first_bytes {
  uint64_t bits[4] = {};
  void add(const std::string& name) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    bits[c >> 6] |= uint64_t{1} << (c & 63);
  }
  bool has(char ch) const {
    const unsigned char c = static_cast<unsigned char>(ch);
    return (bits[c >> 6] >> (c & 63)) & 1;
  }
};

first_bytes name_starts(const actv& r) {
  first_bytes f;
  for (int i = 0; i < MACRO_SLOTS && !r.parm[i].empty(); ++i) f.add(r.parm[i]);
  for (int i = 0; i < MACRO_SLOTS && !r.local[i].empty(); ++i) f.add(r.local[i]);
  return f;
}

// Names are short: a plain loop beats a call of strncmp. The text's NUL
// differs from any byte of a name, so the loop never reads past the text.
bool starts_with(const char* text, const std::string& name) {
  for (const char c : name)
    if (*text++ != c) return false;
  return true;
}

// Parameters first, in slot order: a given argument is put in and the
// search starts again behind it; a missing one removes the name and the
// search goes on with the next slot. Returns true if anything was put in.
bool put_parameter(const actv& r, const char*& p) {
  for (int i = 0; i < MACRO_SLOTS && !r.parm[i].empty(); ++i) {
    if (!starts_with(p, r.parm[i])) continue;
    p += r.parm[i].size();
    if (!r.arg[i].empty()) {
      put_text(r.arg[i]);
      return true;
    }
  }
  return false;
}

// Local names: each gets its label at its first use in the activation.
bool put_local(actv& r, const char*& p) {
  for (int i = 0; i < MACRO_SLOTS && !r.local[i].empty(); ++i) {
    if (!starts_with(p, r.local[i])) continue;
    if (r.label[i].empty()) r.label[i] = next_label();
    put_text(r.label[i]);
    p += r.local[i].size();
    return true;
  }
  return false;
}

// Most slots are empty on both sides, and then nothing needs to be copied.
void copy_slots(name_slots& to, const name_slots& from) {
  for (int i = 0; i < MACRO_SLOTS; ++i)
    if (!to[i].empty() || !from[i].empty()) to[i] = from[i];
}

}  // namespace

int init_actvfunc(defn* defnptr) {
  if (activmtx_pending) {
    if (init_activmtx() != 0) {
      sys_error("can't init_activmtx().\n");
      return 1;
    }
    activmtx_pending = false;
  }
  if (actvdepth >= ACTV_LEVELS) fatal_error("function nesting too deep");
  actvmtx[static_cast<size_t>(actvdepth)]->pos = fgetposn();
  ++actvdepth;
  if (!activat(defnptr)) {
    sys_error("init_actvfunc():   activat(defnptr) failed.");
    --actvdepth;
    return 1;
  }
  if (use_function(actvdepth) != actvdepth) {
    sys_error("init_actvfunc():   use_function() failed.");
    --actvdepth;
    return 1;
  }
  return 0;
}

int init_activmtx() {
  actvmtx[0] = alloc_actv();
  if (actvmtx[0]) return 0;
  sys_error("can't initialize actvmtx[]");
  return 1;
}

actv* activat(const defn* defnptr) {
  const size_t level = static_cast<size_t>(actvdepth);
  if (actvcount < actvdepth) {
    std::unique_ptr<actv> fresh = alloc_actv();
    if (!fresh) return nullptr;
    ++actvcount;
    actvmtx[level] = std::move(fresh);
  }
  actv* r = actvmtx[level].get();
  if (!r) {
    sys_error("--activat():  pointer has disappeared!");
    return nullptr;
  }
  r->name = defnptr->name;
  copy_slots(r->parm, defnptr->parm);
  copy_slots(r->local, defnptr->local);
  for (std::string& l : r->label) l.clear();
  r->pos = defnptr->bodypos;
  return r;
}

// Memory is never short in a way that returns null here: a failed
// allocation ends the run as "Out of memory".
std::unique_ptr<actv> alloc_actv() { return std::make_unique<actv>(); }

int use_function(int level) {
  const actv* r = actvmtx[static_cast<size_t>(level)].get();
  if (!r) return 0;
  if (!fnseek(r->pos)) sys_error("use_function():  fseek() failed.");
  return level;
}

int end_function() {
  if (actvdepth == 0) return 0;
  --actvdepth;
  if (actvdepth > 0) {
    if (use_function(actvdepth) != actvdepth) sys_error("use_function() failed.");
  } else {
    fnseek(actvmtx[0]->pos);
  }
  return actvdepth;
}

void abandon_activations() {
  actvdepth = 0;
  if (actvmtx[0]) fnseek(actvmtx[0]->pos);
}

name_slots& activation_args() { return actvmtx[static_cast<size_t>(actvdepth)]->arg; }

char* expand_line(char* line) {
  if (actvdepth == 0) return line;
  actv& r = *actvmtx[static_cast<size_t>(actvdepth)];
  const first_bytes starts = name_starts(r);
  exp_len = 0;
  const char* p = line;
  const char* copied = p;  // the bytes from here to p are not yet put in
  while (true) {
    if (starts.has(*p)) {
      put_text(copied, static_cast<size_t>(p - copied));
      const bool put = put_parameter(r, p) || put_local(r, p);
      copied = p;
      if (put) continue;
    }
    if (*p == '\0') break;
    if (*p == ' ' || *p == '\t') {
      while (*p == ' ' || *p == '\t') ++p;
    } else {
      ++p;
    }
  }
  put_text(copied, static_cast<size_t>(p - copied));
  expbuf[exp_len] = '\0';
  return expbuf;
}

void init_labelctr() {
  labelctr = "??0000";
}

// Counts in the decimal digits of labelctr itself: a carry out of the
// leading digit widens the number, "??9999" to "??10000".
const std::string& next_label() {
  size_t i = labelctr.size();
  while (i > 2 && labelctr[i - 1] == '9') labelctr[--i] = '0';
  if (i > 2)
    ++labelctr[i - 1];
  else
    labelctr.insert(2, 1, '1');
  return labelctr;
}

void note_line_error(const char* msg) {
  if (line_error_count < MAX_LINE_ERRORS) line_errors[line_error_count++] = msg;
}

void report_line_errors() {
  for (int i = 0; i < line_error_count; ++i) asm_error(line_errors[i]);
  line_error_count = 0;
}

void expand_reset() {
  for (std::unique_ptr<actv>& r : actvmtx) r.reset();
  actvdepth = 0;
  actvcount = 0;
  activmtx_pending = true;
  init_labelctr();
  expbuf[0] = '\0';
  exp_len = 0;
  line_error_count = 0;
}

}  // namespace talpo
