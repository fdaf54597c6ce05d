#include "expr/eval.h"

#include <string_view>

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"
#include "expr/fwdref.h"
#include "expr/symtab.h"

namespace talpo {

const char* scan_ptr = "";
uint16_t expr_value = 0;
uint16_t zp_hint = 0;
uint16_t abs_forced = 0;

void set_scan_ptr(const char* p) { scan_ptr = p; }

namespace {

// Division by zero yields 0; in pass 1 the divisor may be a name not yet
// defined, so only pass 2 reports it.
uint16_t divide_by_zero() {
  if (pass_number == 2) asm_error("Division by zero");
  return 0;
}

uint16_t combine(char op, uint16_t a, uint16_t b) {
  switch (op) {
    case '+': return static_cast<uint16_t>(a + b);
    case '-': return static_cast<uint16_t>(a - b);
    case '*': return static_cast<uint16_t>(uint32_t{a} * b);
    case '/': return b == 0 ? divide_by_zero() : static_cast<uint16_t>(a / b);
    case '%': {
      if (b == 0) return divide_by_zero();
      // Signed, truncating: the remainder takes the sign of the left operand.
      const int32_t r = int32_t{static_cast<int16_t>(a)} % int32_t{static_cast<int16_t>(b)};
      return static_cast<uint16_t>(r);
    }
    case '&': return a & b;
    case '|': return a | b;
    default: return a ^ b;
  }
}

// Per byte: its value as a digit of any base up to 16 ("0"-"9", "a"-"f",
// "A"-"F"), NOT_A_DIGIT for every other byte; and whether it may go on a
// name (is_name_char or "?"); whether it is a binary operator. One table
// lookup per character of a term, and one after each term.
constexpr unsigned char NOT_A_DIGIT = 0xFF;
struct term_bytes {
  unsigned char digit[256];
  bool in_name[256];
  bool starts_name[256];  // is_name_start or "?"
  bool is_operator[256];  // "+", "-", "*", "/", "&", "%", "|", "^"
};

term_bytes build_term_bytes() {
  term_bytes t{};
  for (int c = 0; c < 256; ++c) {
    t.digit[c] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
                 : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                 : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
                                        : NOT_A_DIGIT;
    t.in_name[c] = is_name_char(c) || c == '?';
    t.starts_name[c] = is_name_start(c) || c == '?';
  }
  for (const unsigned char op : std::string_view("+-*/&%|^")) t.is_operator[op] = true;
  return t;
}

// Built before main from is_name_char, whose own table is a constant, so
// the order of start-up of the files does not matter.
const term_bytes TERM_BYTES = build_term_bytes();

unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

bool is_operator(const char* p) { return TERM_BYTES.is_operator[byte_at(p)]; }

// The digits in `base` from `p` on, into `value`; returns the position after
// them. They accumulate in 32 bits, which wrap at a multiple of 65536: the
// low 16 bits are the value modulo 65536.
const char* scan_digits(const char* p, unsigned base, uint16_t& value) {
  uint32_t v = 0;
  for (unsigned d; (d = TERM_BYTES.digit[byte_at(p)]) < base; ++p) v = v * base + d;
  value = static_cast<uint16_t>(v);
  return p;
}

// Reads from `p` and leaves scan_ptr after the digits.
uint16_t read_digits(const char* p, unsigned base) {
  uint16_t value;
  scan_ptr = scan_digits(p, base, value);
  return value;
}

uint16_t read_number(unsigned base) { return read_digits(scan_ptr, base); }

}  // namespace

const char* read_hex_expression(const char* p, uint16_t& value) {
  p = scan_digits(p, 16, value);
  return is_operator(p) ? nullptr : p;
}

void take_number(uint16_t value, const char* end) {
  zp_hint = 0;
  abs_forced = 0;
  scan_ptr = end;
  expr_value = value;
}

namespace {

// The name noted by the operand's mode scan, if any.
const char* noted_start = nullptr;
const char* noted_end = nullptr;

const char* scan_name(const char* p) {
  while (TERM_BYTES.in_name[byte_at(p)]) ++p;
  return p;
}

// Out of line: the numbers, most terms, are read on a path without it.
[[gnu::noinline]] uint16_t read_name() {
  const char* start = scan_ptr;
  const char* end = start == noted_start ? noted_end : scan_name(start);
  scan_ptr = end;
  const std::string_view name(start, static_cast<size_t>(end - start));

  uint16_t value = 0;
  if (symbol_entry* sym = find_symbol(name)) {
    if (pass_number == 2) add_xref(*sym, line_number);
    value = sym->value;
  } else if (pass_number == 1) {
    fwd_write();
    if (!zp_hint) abs_forced = 1;
  }
  // Pass 2 repeats the size decision of pass 1 on each statement that had a
  // forward reference, whether or not this name is now defined.
  if (pass_number == 2 && fwd_pending_here()) {
    if (!zp_hint) abs_forced = 1;
    fwd_next();
  }
  return value;
}

}  // namespace

namespace {

// The operators and terms after the first term, strictly left to right.
// Out of line: most operands are one term, whose path stays without it.
[[gnu::noinline]] uint16_t apply_operators(uint16_t value) {
  while (is_operator(scan_ptr)) {
    const char op = *scan_ptr++;
    value = combine(op, value, eval_term());
  }
  return value;
}

}  // namespace

uint16_t eval_term() {
  // Most terms are names, hexadecimal or decimal numbers with no "-" or
  // "#" before them: each is read after one test.
  if (TERM_BYTES.starts_name[byte_at(scan_ptr)]) return read_name();
  if (*scan_ptr == '$') return read_digits(scan_ptr + 1, 16);
  if (TERM_BYTES.digit[byte_at(scan_ptr)] < 10) return read_number(10);
  const bool negate = *scan_ptr == '-';
  if (negate) ++scan_ptr;
  while (*scan_ptr == '#') ++scan_ptr;

  uint16_t value = 0;
  const char c = *scan_ptr;
  switch (c) {
    case '%':
      ++scan_ptr;
      value = read_number(2);
      break;
    case '@':
      ++scan_ptr;
      value = read_number(8);
      break;
    case '$':
      ++scan_ptr;
      value = read_number(16);
      break;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      value = read_number(10);
      break;
    case '*':
      ++scan_ptr;
      value = stmt_address;
      break;
    case '\'':
      ++scan_ptr;
      if (*scan_ptr) {
        value = static_cast<uint16_t>(static_cast<int8_t>(static_cast<unsigned char>(*scan_ptr)));
        ++scan_ptr;
      }
      break;
    default:
      if (TERM_BYTES.starts_name[static_cast<unsigned char>(c)]) {
        if (!negate) return read_name();
        value = read_name();
      }
  }
  return negate ? static_cast<uint16_t>(0u - value) : value;
}

namespace {

// The first term after an optional "<" (zero page wanted) or ">" (absolute).
uint16_t eval_first_term_after_size() {
  if (*scan_ptr == '<') {
    zp_hint = 1;
    ++scan_ptr;
  } else if (*scan_ptr == '>') {
    abs_forced = 1;
    ++scan_ptr;
  }
  return eval_term();
}

}  // namespace

bool eval_expr() {
  zp_hint = 0;
  abs_forced = 0;
  // A name or a hexadecimal number, the commonest first terms of an operand
  // ("L0001", "#$9B", "$D33"), is read here without the call of eval_term,
  // and before the test for a "<" or ">", which neither starts with.
  uint16_t value;
  if (TERM_BYTES.starts_name[byte_at(scan_ptr)]) {
    value = read_name();
  } else if (*scan_ptr == '$') {
    value = read_digits(scan_ptr + 1, 16);
  } else {
    value = eval_first_term_after_size();
  }
  if (is_operator(scan_ptr)) value = apply_operators(value);
  expr_value = value;
  return true;
}

bool starts_name(char c) { return TERM_BYTES.starts_name[static_cast<unsigned char>(c)]; }

const char* name_end(const char* p) { return scan_name(p + 1); }

void note_name_end(const char* start, const char* end) {
  noted_start = start;
  noted_end = end;
}

void forget_name_end() { noted_start = nullptr; }

void eval_reset() {
  scan_ptr = "";
  noted_start = noted_end = nullptr;
  expr_value = zp_hint = abs_forced = 0;
}

}  // namespace talpo
