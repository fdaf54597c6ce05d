// Statement dispatch: sends each split statement to the symbol table, the
// directive handler or the instruction encoder.
#pragma once

namespace talpo {

// Handles the statement that split_fields has just split: sets stmt_address,
// defines a lone label, sends a directive to do_pseudo and an assembled
// instruction (with its label) to do_op; reports an unknown mnemonic.
void dispatch_statement();

}  // namespace talpo
