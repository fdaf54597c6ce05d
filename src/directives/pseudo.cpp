#include "directives/pseudo.h"

namespace talpo {

// The directives are not carried out yet: every directive statement is
// recognised and reaches this handler, which does nothing with it.
void do_pseudo(uint16_t code) { (void)code; }

}  // namespace talpo
