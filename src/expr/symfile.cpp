#include "expr/symfile.h"

namespace talpo {

// The symbol and cross-reference reports are not written yet: their files
// are created, and stay empty.
void write_sym() {}

void write_crf() {}

}  // namespace talpo
