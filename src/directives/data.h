// Data and storage directives: the handlers that place bytes, reserve
// storage, set the origin and give symbols values. Each works on the current
// statement from scan_ptr (the start of operand_field) and keeps nothing.
#pragma once

namespace talpo {

// "rmb" ".ds" "ds": advances the location counter by the operand; starts a new object record.
void do_rmb();

// "fcb" ".byte" "dfb": a list of bytes and single-quoted strings separated by commas.
void do_fcb();

// "fdb" ".word" "dw": a list of 16-bit words, low byte first.
void do_fdb();

// "fcc" "fcs": one string whose first character is its delimiter.
void do_fcc();

// "org": sets the location counter (and the listed address); starts a new object record.
void do_org();

// "equ": gives the label a constant value, which the listing shows.
void do_equ();

// "zmb" "bsz": the operand's count (unsigned, up to 65535) of zero bytes.
void do_zmb();

// "fill": "value,count" copies of the low byte of value.
void do_fill();

// "set": gives the label a variable value, which the listing shows.
void do_set();

}  // namespace talpo
