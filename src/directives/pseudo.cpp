#include "directives/pseudo.h"

namespace talpo {

uint16_t start_address = 0;

// The directives are not carried out yet: every directive statement is
// recognised and reaches this handler, which does nothing with it.
void do_pseudo(uint16_t code) { (void)code; }

void pseudo_reset() { start_address = 0; }

}  // namespace talpo
