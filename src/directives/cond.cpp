#include "directives/cond.h"

namespace talpo {

cond_level cond_stack[COND_LEVELS];
int16_t cond_depth = 0;

bool cond_assembling() { return cond_depth == 0 || cond_stack[cond_depth].active != 0; }

void cond_reset() {
  for (cond_level& level : cond_stack) level = cond_level{};
  cond_depth = 0;
}

}  // namespace talpo
