#include "frontend/dispatch.h"

#include "base/diag.h"

namespace talpo {

[[gnu::noinline]] void dispatch_unknown(uint64_t key) {
  const char first = static_cast<char>(key & 0xFF);  // the first byte of the word
  if (first == '\0' || first == ';') {
    if (label_field[0]) def_symbol(label_field, location_counter, KIND_CONSTANT);
    return;
  }
  asm_error("Unrecognized Mnemonic");
}

}  // namespace talpo
