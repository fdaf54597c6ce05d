// Body lines whose statement fields are taken from their layout: the fields
// must be the very ones a scan of the delivered line gives, and every line
// whose fields the arguments or the splitter's own rules can move must be
// left to that scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/state.h"
#include "frontend/fields.h"
#include "frontend/reader.h"
#include "macro/defn.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

struct fields {
  uint16_t result;
  std::string label, mnemonic, operand;
  uint64_t key;
  bool operator==(const fields&) const = default;
};

std::ostream& operator<<(std::ostream& os, const fields& f) {
  return os << f.result << " [" << f.label << "] [" << f.mnemonic << "] [" << f.operand << "] key " << f.key;
}

fields split_now(const delivered_line& line) {
  const uint16_t result = split_fields(line);
  return {result, label_field, mnemonic_field, operand_field, mnemonic_key};
}

class FixedFields : public talpo_test::clean_state {
 protected:
  void SetUp() override {
    clean_state::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());  // for the macro-body file
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // A fresh run in pass 1.
  void restart() {
    EXPECT_TRUE(close_fnfile());
    reset_all_modules();
    pass_number = 1;
  }

  // Reads `source` as pass 1 does. For each delivered line, splits it
  // (taking the fields it foresees, if any) and splits it again by a scan:
  // both must agree. Gives the fields of the last line and whether its
  // fields were foreseen.
  fields run(const std::string& source, bool& fixed) {
    reader_set_source(source);
    fields last{};
    fixed = false;
    while (const delivered_line* line = getline(line_buffer)) {
      fixed = line->fields != nullptr;
      last = split_now(*line);
      delivered_line scan = *line;
      scan.fields = nullptr;
      const fields scanned = split_now(scan);
      EXPECT_EQ(last, scanned) << "line \"" << line_buffer << "\"";
    }
    return last;
  }

  talpo_test::scratch_dir dir_;
  std::filesystem::path old_cwd_;
};

struct body_case {
  const char* body;  // one body line of a macro with parameters QA, QB and local LL
  const char* args;  // the arguments of the last of two invocations
  bool fixed;        // its fields are taken from the layout
  fields want;
};

TEST_F(FixedFields, BodyLinesSplitAsAScanSplitsThem) {
  const body_case cases[] = {
      // Label, mnemonic and the operand's start are literal; the operand's
      // end is found in the delivered line, comment rule included.
      {"\tlda #QA\n", "$9B", true, {1, "", "lda", "#$9B", 0}},
      {"\tSTA QA,x\n", "$ED", true, {1, "", "sta", "$ED,x", 0}},
      {"lab:\tLdA #QA ; note\n", "1", true, {1, "lab", "lda", "#1", 0}},
      {"lab::\tnop\n", "1", true, {1, "lab:", "nop", "", 0}},
      {"\tlda #1 QA\n", ";", true, {1, "", "lda", "#1", 0}},
      {"\tlda #1 QA\n", ";x", true, {1, "", "lda", "#1 ;x", 0}},
      {"\tlda #1 QA\n", "';,'", true, {1, "", "lda", "#1", 0}},
      {"\tLDAXYZW QA\n", "2", true, {1, "", "ldaxyz", "2", 0}},
      {"alone\n", "1", true, {1, "alone", "", "", 0}},
      {"\t\n", "1", true, {1, "", "", "", 0}},
      {"\tnop QB\n", "1", true, {1, "", "nop", "", 0}},  // QB is missing: it vanishes
      // A local label as label, and as the operand's first piece.
      {"LL\tdex\n", "1", true, {1, "??0002", "dex", "", 0}},
      {"\tbne LL\n", "1", true, {1, "", "bne", "??0002", 0}},
      {"LL dex QA\n", "$1", true, {1, "??0002", "dex", "$1", 0}},
      // A body line that names MACRO is reported, and split as any other.
      {"\tlda #QA ; MACRO\n", "1", true, {1, "", "lda", "#1", 0}},
      // The operand runs to the newline: no blank in its text, at most one
      // argument, written without quotes.
      {"\tlda (QA),y\n", "$10", true, {1, "", "lda", "($10),y", 0}},
      {"\tlda QA+QB\n", "1,2", true, {1, "", "lda", "1+2", 0}},
      {"\tlda QA,x ; c\n", "\x01", true, {1, "", "lda", "\x01,x", 0}},
      {"\tfcc QA\n", "'a b ; c'", false, {1, "", "fcc", "a b", 0}},
      {"\tfcc QA\n", "'ab'", false, {1, "", "fcc", "ab", 0}},
      {"\tfcc QA\n", "\"ab", false, {1, "", "fcc", "ab", 0}},
      {"\tfcc /QA/\n", "'x", false, {1, "", "fcc", "/x", 0}},
      {"\tfcc QA,QB\n", "1,'a ;'", true, {1, "", "fcc", "1,a", 0}},
      // An argument that begins with a blank moves the operand's start.
      {"\tsta QA\n", "' x'", false, {1, "", "sta", "x", 0}},
      {"\tsta QA\n", "'\tx'", false, {1, "", "sta", "x", 0}},
      {"\tsta QA\n", "' '", false, {1, "", "sta", "", 0}},
      // The label or the mnemonic comes from an argument, or runs into one.
      {"QA\tnop\n", "lab", false, {1, "lab", "nop", "", 0}},
      {"\tQA #1\n", "LDA", false, {1, "", "lda", "#1", 0}},
      {"\tldQA #1\n", "a", false, {1, "", "lda", "#1", 0}},
      {"\tQA\n", "' nop'", false, {1, "", "nop", "", 0}},
      {"lab_QA\tnop\n", "x", false, {1, "lab_x", "nop", "", 0}},
      {"LL:\tdex\n", "1", false, {1, "??0002", "dex", "", 0}},
      {"LLQA\tdex\n", "x", false, {1, "??0002x", "dex", "", 0}},
      {"\tnop QA\n", "x", true, {1, "", "nop", "x", 0}},
      // Lines the splitter treats by their first byte.
      {".2345678901234567890lab lda #QA\n", "1", false, {1, "lab", "lda", "#1", 0}},
      {".\tlda #QA\n", "1", false, {1, "", "", "", 0}},
      {"; QA\n", "1", false, {0, "", "", "", 0}},
      {"! QA\n", "1", false, {0, "", "", "", 0}},
      {"QA lda #1\n", "'!'", false, {0, "", "", "", 0}},
      {"QA lda #1\n", "';'", false, {0, "", "", "", 0}},
  };
  for (const body_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "body \"" << c.body << "\" arguments \"" << c.args << "\"");
    restart();
    const std::string source = std::string("M\tMACRO QA,QB\n\tLOCAL LL\n") + c.body + "\tENDM\n! M 1\n! M " +
                               c.args + "\n";
    bool fixed = false;
    fields got = run(source, fixed);
    fields want = c.want;
    want.key = mnemonic_key;  // compared by the second split above
    EXPECT_EQ(got, want);
    EXPECT_EQ(fixed, c.fixed);
  }
  restart();
}

// Near the statement buffer's end a line is put into the expansion buffer
// and cut there: such a line is always scanned.
TEST_F(FixedFields, LongBodyLinesAreScanned) {
  for (size_t pad = 80; pad <= 123; ++pad) {
    SCOPED_TRACE(testing::Message() << "pad " << pad);
    restart();
    const std::string body = "\tfcc '" + std::string(pad - 6, 'z') + "QA'\n";
    const std::string source = "M\tMACRO QA\n" + body + "\tENDM\n! M abcdefghijklmn\n";
    bool fixed = false;
    const fields got = run(source, fixed);
    EXPECT_EQ(got.mnemonic, "fcc");
    const size_t expanded = pad + 14 + 2;  // the line, the argument, "'" and the newline
    EXPECT_EQ(fixed, expanded + 16 <= LINE_BUFFER_SIZE);
  }
  restart();
}

}  // namespace
}  // namespace talpo
