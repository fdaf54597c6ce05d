// Expression evaluator: strict left-to-right 16-bit expressions over numbers,
// characters, "*" and symbols, with the flags that steer zero page or absolute.
#pragma once

#include <cstdint>

namespace talpo {

// Scan position in the operand text. The dispatcher sets it to the start of
// operand_field; the evaluator and its callers advance it.
extern const char* scan_ptr;
// Moves the scan position (the dispatcher to the operand, the operand
// scanners past the characters they consume).
void set_scan_ptr(const char* p);
// Result of the last expression.
extern uint16_t expr_value;
// The last expression began with "<": forward references do not force absolute.
extern uint16_t zp_hint;
// The last expression began with ">", or met a forward reference: use absolute.
extern uint16_t abs_forced;

// Evaluates the expression at scan_ptr into expr_value and leaves scan_ptr on
// the first character not consumed. A name not yet defined counts 0 in pass 1
// and is recorded as a forward reference. Returns true for every expression.
bool eval_expr();

// When the hexadecimal digits at `p` (none is allowed) are, after a "$", a
// whole expression (no operator follows them): their value as eval_expr
// reads it into `value`, and the position after the last digit is returned.
// Otherwise null. Moves nothing.
const char* read_hex_expression(const char* p, uint16_t& value);

// Leaves the result of an expression that is one number, `value`, whose
// text ends at `end`, exactly as eval_expr would have left it.
void take_number(uint16_t value, const char* end);

// Whether `c` begins a name (a letter, "_", "." or "?").
bool starts_name(char c);

// The end of the name that begins at `p` (its first byte begins a name).
const char* name_end(const char* p);

// Tells the evaluator that the name beginning at `start` ends at `end`, so
// that reading it does not scan its bytes again; for the current statement
// only (see forget_name_end).
void note_name_end(const char* start, const char* end);

// Forgets the noted name: the dispatcher calls it before each statement.
void forget_name_end();

// Evaluates one term at scan_ptr and returns its value.
uint16_t eval_term();

// Back to the state of a fresh process.
void eval_reset();

}  // namespace talpo
