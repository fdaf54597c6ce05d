#include "base/lines.h"

#include <algorithm>
#include <vector>

namespace talpo {

namespace {

struct file_lines {
  std::string_view text;
  uint32_t counted_to = 0;  // the newlines before this offset...
  uint32_t newlines = 0;    // ...are this many
  // checkpoints[k]: the newlines before offset (k + 1) * LINE_CHECKPOINT_BYTES,
  // for every such offset counted past so far (none is kept for offset 0,
  // so that a file never asked about allocates nothing).
  std::vector<uint32_t> checkpoints;
};

std::vector<file_lines> files;  // by file index - 1

}  // namespace

void lines_set_text(uint32_t file, std::string_view text) {
  if (file == 0) return;
  if (files.size() < file) files.resize(file);
  file_lines& f = files[file - 1];
  if (f.text.data() == text.data() && f.text.size() == text.size()) return;
  f = file_lines{};
  f.text = text;
}

uint32_t line_of(source_position at) {
  if (at.file == 0 || at.file > files.size()) return 0;
  file_lines& f = files[at.file - 1];
  const uint32_t to = std::min(at.offset, static_cast<uint32_t>(f.text.size()));
  if (to < f.counted_to) {  // back to the checkpoint at or before `to`
    const uint32_t k = to / LINE_CHECKPOINT_BYTES;
    f.counted_to = k * LINE_CHECKPOINT_BYTES;
    f.newlines = k == 0 ? 0 : f.checkpoints[k - 1];
  }
  while (f.counted_to < to) {
    const uint32_t stretch_end = (f.counted_to / LINE_CHECKPOINT_BYTES + 1) * LINE_CHECKPOINT_BYTES;
    const uint32_t next = std::min(to, stretch_end);
    f.newlines += static_cast<uint32_t>(std::count(f.text.data() + f.counted_to, f.text.data() + next, '\n'));
    f.counted_to = next;
    if (next == stretch_end && next / LINE_CHECKPOINT_BYTES == f.checkpoints.size() + 1)
      f.checkpoints.push_back(f.newlines);
  }
  return f.newlines + 1;
}

uint32_t line_of_plain(source_position at) {
  if (at.file == 0 || at.file > files.size()) return 0;
  const std::string_view text = files[at.file - 1].text;
  const size_t to = std::min<size_t>(at.offset, text.size());
  return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(to), '\n')) + 1;
}

void lines_reset() { files.clear(); }

}  // namespace talpo
