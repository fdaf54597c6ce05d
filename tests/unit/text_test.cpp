// The line pieces of text held in memory: carriage returns dropped, 0x1A
// ending the text, long lines cut into pieces. A cursor made by text_begin
// knows where the special bytes lie ahead; one made by hand looks at every
// piece. Both must read the same pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"

namespace talpo {
namespace {

std::vector<std::string> pieces_of(text_cursor t, int size) {
  std::vector<std::string> got;
  std::vector<char> buf(static_cast<size_t>(size));
  while (read_line_piece(t, buf.data(), size)) got.emplace_back(buf.data());
  EXPECT_EQ(buf[0], '\0');  // the last call leaves the buffer empty
  return got;
}

TEST(Text, PiecesDropCarriageReturnsAndStopAt1A) {
  struct text_case {
    std::string bytes;
    int size;
    std::vector<std::string> pieces;
  };
  const text_case cases[] = {
      {"", 8, {}},
      {"a\nb\n", 8, {"a\n", "b\n"}},
      {"no newline", 32, {"no newline"}},
      {"a\r\nb\r\nc\n", 8, {"a\n", "b\n", "c\n"}},
      // Carriage returns far apart, and one in the last line only.
      {"a\r\n" + std::string(40, 'x') + "\nlast\r\n", 64, {"a\n", std::string(40, 'x') + "\n", "last\n"}},
      {"one\ntwo\r\n", 8, {"one\n", "two\n"}},
      // A carriage return does not count toward the size of a piece.
      {"ab\r\rcd\n", 5, {"abcd", "\n"}},
      // Long lines come in pieces of size-1 characters.
      {"abcdefgh\n", 4, {"abc", "def", "gh\n"}},
      // 0x1A ends the text for good, in the middle of a line or at its start.
      {"a\nb\x1A" "c\nd\n", 8, {"a\n", "b"}},
      {"\x1A" "a\n", 8, {}},
      {"a\r\n\x1A\nb\n", 8, {"a\n"}},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.bytes << "\" size " << c.size);
    text_cursor tracked = text_begin(c.bytes);
    text_cursor plain{c.bytes.data(), c.bytes.data() + c.bytes.size(), false};
    EXPECT_EQ(pieces_of(tracked, c.size), c.pieces);
    EXPECT_EQ(pieces_of(plain, c.size), c.pieces);
  }
}

// Lines of every length, with and without a final newline, around the
// blocks in which a piece is searched and copied.
TEST(Text, LinesOfEveryLengthComeWholeOrInPiecesOfSizeMinusOne) {
  const int size = 129;
  const size_t room = size - 1;
  for (size_t n = 0; n <= 2 * room + 3; ++n) {
    const std::string line(n, 'a');
    const std::string whole = line + "\n";
    std::vector<std::string> want;
    for (size_t at = 0; at < whole.size(); at += room) want.push_back(whole.substr(at, room));
    want.push_back("b\n");
    SCOPED_TRACE(testing::Message() << "line length " << n);
    const std::string text = line + "\nb\n";
    EXPECT_EQ(pieces_of(text_begin(text), size), want);

    // The same line last in the text, without its newline.
    const std::string tail = "b\n" + line;
    std::vector<std::string> want_tail = {"b\n"};
    for (size_t at = 0; at < n; at += room) want_tail.push_back(line.substr(at, room));
    EXPECT_EQ(pieces_of(text_begin(tail), size), want_tail);
  }
}

TEST(Text, APieceCountsItsBytesANulAmongThem) {
  const std::string text("ab\0cd\nxy", 8);
  text_cursor t = text_begin(text);
  char buf[16];
  EXPECT_EQ(read_line_piece(t, buf, sizeof buf), 6u);
  EXPECT_EQ(std::memcmp(buf, "ab\0cd\n", 7), 0);
  EXPECT_EQ(read_line_piece(t, buf, sizeof buf), 2u);
  EXPECT_STREQ(buf, "xy");
  EXPECT_EQ(read_line_piece(t, buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
}

TEST(Text, LineTextIsCopiedUpToItsNewlineOrItsNul) {
  constexpr size_t size = 129;
  for (size_t n = 0; n < size; ++n) {
    for (const char* end : {"\n", ""}) {
      char line[size];
      std::memset(line, 'z', size);  // what an earlier, longer line left
      std::string text = std::string(n, 'a') + end;
      if (text.size() >= size) continue;
      std::memcpy(line, text.c_str(), text.size() + 1);
      char to[size];
      const char* got_end = copy_line_text(line, size, to);
      SCOPED_TRACE(testing::Message() << "length " << n << (*end ? " with newline" : ""));
      ASSERT_EQ(got_end - to, static_cast<ptrdiff_t>(n));
      EXPECT_EQ(std::string(to, n), std::string(n, 'a'));
    }
  }
}

// What text_passed was told of, for the test below.
std::vector<std::pair<const char*, const char*>> passed;
const char* passed_cursor = nullptr;  // the cursor of the reading under way
void note_passed(const char* from, const char* to) {
  passed.emplace_back(from, to);
  EXPECT_LE(to + TEXT_SEARCH_AHEAD, passed_cursor) << "text passed that the cursor is near";
}

// Texts of two to three search stretches, whose carriage returns and 0x1A
// lie next to the stretches' ends (where the search of the next begins),
// far from them, or nowhere, read in pieces of every kind by a tracked
// cursor and by one that looks at every piece: the same pieces. The text
// behind the tracked cursor is passed on once, in order, and only far
// behind it.
TEST(Text, TextsLongerThanASearchStretchReadAsEveryPieceLookedAt) {
  uint64_t state = 11;
  const auto next = [&state] {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  text_passed = note_passed;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    const size_t length = 2 * TEXT_SEARCH_AHEAD + next() % TEXT_SEARCH_AHEAD;
    while (text.size() < length) text += std::string(next() % 150, 'a') + "\n";
    const auto put = [&text](size_t at, char c) {
      if (at < text.size()) text[at] = c;
    };
    for (int k = 0; k < 3; ++k) {
      const size_t near = TEXT_SEARCH_AHEAD * (1 + next() % 2) + next() % 300 - 150;  // a stretch's end, roughly
      switch (round % 4) {
        case 0: put(near, '\r'); break;
        case 1: put(next() % text.size(), '\r'); break;
        case 2: put(near + 200 * k, '\r'); break;
        default: break;
      }
    }
    if (round % 3 == 0) put(2 * TEXT_SEARCH_AHEAD + next() % 400 - 200, 0x1A);
    const int size = round % 2 ? 129 : 128;
    passed.clear();
    text_cursor tracked = text_begin(text);
    std::vector<std::string> got;
    std::vector<char> buf(static_cast<size_t>(size));
    for (passed_cursor = tracked.cur; read_line_piece(tracked, buf.data(), size); passed_cursor = tracked.cur)
      got.emplace_back(buf.data(), std::strlen(buf.data()));
    text_cursor plain{text.data(), text.data() + text.size(), false};
    EXPECT_EQ(got, pieces_of(plain, size));
    const char* from = text.data();
    for (const auto& [a, b] : passed) {
      EXPECT_EQ(a, from);
      EXPECT_LT(a, b);
      from = b;
    }
    if (round % 3 != 0) {
      EXPECT_FALSE(passed.empty());  // a text that 0x1A does not end early is read past two stretches
    }
  }
  text_passed = nullptr;
}

}  // namespace
}  // namespace talpo
