#include "macro/macro.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/diag.h"
#include "base/files.h"

namespace talpo {

uint16_t defining = 0;
int actvdepth = 0;
FILE* fnfile = nullptr;

// Macro definitions and their expansion are not built yet: the body file is
// created as every run does, no definition is ever recorded, and no macro runs.

int open_fnfile() {
  // Emptied only once it is known to be a regular file of our own.
  const int fd = open_temp_fd(FNFILE_NAME);
  if (fd < 0) return 1;
  if (ftruncate(fd, 0) != 0 || !(fnfile = fdopen(fd, "w+"))) {
    close(fd);
    return 1;
  }
  return 0;
}

bool close_fnfile() { return close_checked(fnfile, "temp file tztztztz.aux"); }  // no allocation on the way out

bool read_body_line(char* buf, int) {
  buf[0] = '\0';
  return false;
}

char* expand_line(char* line) { return line; }

defn* find_defn(const char*) { return nullptr; }

int init_actvfunc(defn*) { return 1; }

name_slots& activation_args() {
  static name_slots unused;
  return unused;
}

void parse_list(name_slots&, const char*) {}

char* scan_defn(char* line) { return line; }

int end_function() {
  if (actvdepth > 0) --actvdepth;
  return actvdepth;
}

void init_labelctr() {}

void macro_reset() {
  defining = 0;
  actvdepth = 0;
  fnfile = nullptr;
}

}  // namespace talpo
