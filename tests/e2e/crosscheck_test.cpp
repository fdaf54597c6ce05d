// Instruction and data bytes checked against independent 6502 assemblers
// (64tass and xa65), and the memory map's ranges against 64tass's map. Each
// row of a table is one instruction written twice: in talpo's
// syntax, and in the reference syntax in the form that yields the bytes talpo
// must produce (16-bit operands forced where talpo picks the absolute form,
// low bytes written out where talpo truncates). Both programs start at
// address 0, the row boundaries come from the reference's label file, and the
// bytes of every row are compared one row at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.h"

namespace talpo_test {
namespace {

// One instruction. `ref` is in 64tass syntax; the xa65 text is `xa` when it
// is given, otherwise `ref` with "@w " (force 16 bits) turned into "!". xa65
// never picks zero page for a name defined further on unless "`" asks it to,
// and it refuses "`" on stx/sty indexed, which have no absolute form there.
struct row {
  std::string talpo;
  std::string ref;
  std::string xa = "";
};

struct reference {
  std::string program;
  std::string package;
};

const std::vector<reference> references = {{"64tass", "64tass"}, {"xa", "xa65"}};

std::vector<reference> installed_references() {
  std::vector<reference> found;
  for (const reference& r : references)
    if (have_program(r.program)) found.push_back(r);
  return found;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string hex_bytes(const std::string& bytes) {
  std::string s;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", b);
    s += buf;
  }
  return s.empty() ? "(nothing)" : s;
}

std::string hex_address(long a) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "$%04lX", a);
  return buf;
}

// Label files: 64tass writes «name<tabs>= 123» (decimal), xa «name, 0x007b, ...».
std::map<std::string, long> read_labels(const std::string& text) {
  std::map<std::string, long> labels;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t end = line.find_first_of(" \t,=");
    if (end == 0 || end == std::string::npos) continue;
    const size_t v = line.find_first_not_of(" \t,=", end);
    if (v == std::string::npos) continue;
    const char* p = line.c_str() + v;
    int base = 0;
    if (*p == '$') {
      base = 16;
      ++p;
    }
    labels[line.substr(0, end)] = std::strtol(p, nullptr, base);
  }
  return labels;
}

std::string marker(size_t i) { return "row" + std::to_string(i); }

std::string ref_text(const reference& ref, const row& r) {
  if (ref.program != "xa") return r.ref;
  return r.xa.empty() ? replace_all(r.ref, "@w ", "!") : r.xa;
}

// "\tlda" or "\tlda $12"; a row line with a label is written out whole.
std::string op(const std::string& mnemonic, const std::string& operand) {
  return "\t" + mnemonic + (operand.empty() ? "" : " " + operand);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// Every member of `members` with every operand: {talpo operand, reference operand}.
void add_form(std::vector<row>& rows, const std::string& members,
              const std::vector<std::pair<std::string, std::string>>& operands) {
  for (const std::string& m : words(members))
    for (const auto& [t, r] : operands) rows.push_back({op(m, t), op(m, r)});
}

struct assembled {
  std::string image;
  std::map<std::string, long> labels;
};

// Runs talpo on the talpo column; fails the test and returns "" on any error.
std::string assemble_with_talpo(const std::vector<row>& rows) {
  scratch_dir dir;
  std::string src;
  for (const row& r : rows) src += r.talpo + "\n";
  dir.write("prog.asm", src);
  const run_result r = run_talpo(dir.path(), {"prog.asm", "-bin"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(dir.exists("prog.bin")) << r.out;
  return dir.read("prog.bin");
}

assembled assemble_with(const reference& ref, const std::vector<row>& rows) {
  scratch_dir dir;
  const bool xa = ref.program == "xa";
  std::string src = xa ? "\t*=0\n" : "\t* = 0\n";
  for (size_t i = 0; i < rows.size(); ++i) src += marker(i) + "\n" + ref_text(ref, rows[i]) + "\n";
  dir.write("ref.s", src);
  const run_result r =
      xa ? run_program(dir.path(), "xa", {"-o", "ref.bin", "-l", "ref.lab", "ref.s"})
         : run_program(dir.path(), "64tass",
                       {"--m6502", "--nostart", "--quiet", "-o", "ref.bin", "--labels=ref.lab", "ref.s"});
  EXPECT_EQ(r.status, 0) << ref.program << " rejected the reference source:\n" << r.out << r.err;
  return {dir.read("ref.bin"), read_labels(dir.read("ref.lab"))};
}

// Compares talpo's image with the reference one row at a time. When the
// sizes differ, some row has the wrong length and every row after it is
// misaligned, so only the first difference is reported.
void compare_rows(const reference& ref, const std::vector<row>& rows, const std::string& mine,
                  const assembled& theirs) {
  const int limit = mine.size() == theirs.image.size() ? 12 : 1;
  int failures = 0;
  for (size_t i = 0; i < rows.size() && failures < limit; ++i) {
    const auto at = theirs.labels.find(marker(i));
    ASSERT_NE(at, theirs.labels.end()) << ref.program << " label file lacks " << marker(i);
    const long start = at->second;
    const auto next = theirs.labels.find(marker(i + 1));
    const long size = static_cast<long>(theirs.image.size());
    const long end = next == theirs.labels.end() ? size : next->second;
    ASSERT_LE(start, end);
    ASSERT_LE(end, size);
    const std::string want = theirs.image.substr(start, end - start);
    const std::string got = start < static_cast<long>(mine.size()) ? mine.substr(start, end - start) : "";
    if (got != want) {
      ++failures;
      ADD_FAILURE() << "at " << hex_address(start) << " talpo «" << rows[i].talpo << "» gives "
                    << hex_bytes(got) << ", " << ref.program << " «" << ref_text(ref, rows[i]) << "» gives "
                    << hex_bytes(want);
    }
  }
  if (failures == limit && limit > 1) ADD_FAILURE() << "further rows not compared";
  EXPECT_EQ(mine.size(), theirs.image.size()) << "image sizes differ from " << ref.program;
}

void check_rows(const std::vector<row>& rows) {
  const std::string mine = assemble_with_talpo(rows);
  for (const reference& ref : installed_references()) {
    SCOPED_TRACE("reference: " + ref.program);
    compare_rows(ref, rows, mine, assemble_with(ref, rows));
  }
}

// Names used before their definition. fz is defined below $80, so "<fz" must
// give the zero-page form in both passes, while a bare fz (or ">fz") gives the
// absolute form in both passes although its value is small. The zero-page
// attempts of indexed operands evaluate the name twice in pass 1; if pass 2
// consumed the records wrongly, the rows after them would change size.
void add_forward_small(std::vector<row>& rows) {
  const std::vector<row> fwd = {
      {"\tlda fz", "\tlda @w fz"},
      {"\tlda <fz", "\tlda <fz", "\tlda `fz"},
      {"\tlda >fz", "\tlda @w fz"},
      {"\tlda fz,x", "\tlda @w fz,x"},
      {"\tlda <fz,x", "\tlda <fz,x", "\tlda `fz,x"},
      {"\tlda fz,y", "\tlda @w fz,y"},
      {"\tsta <fz,y", "\tsta @w fz,y"},
      {"\tldx fz,y", "\tldx @w fz,y"},
      {"\tldx <fz,y", "\tldx <fz,y", "\tldx `fz,y"},
      {"\tstx <fz,y", "\tstx <fz,y", "\tstx fz,y"},
      {"\tsty <fz,x", "\tsty <fz,x", "\tsty fz,x"},
      {"\tinc fz,x", "\tinc @w fz,x"},
      {"\tasl <fz", "\tasl <fz", "\tasl `fz"},
      {"\tbit fz", "\tbit @w fz"},
      {"\tcpx <fz", "\tcpx <fz", "\tcpx `fz"},
      {"\tlda fz+fz", "\tlda @w fz+fz"},
      {"\tlda (fz,x)", "\tlda (fz,x)"},
      {"\tlda (fz),y", "\tlda (fz),y"},
      {"\tjmp (fz)", "\tjmp (fz)"},
      {"\tjmp fz", "\tjmp fz"},
      {"\tjsr fz", "\tjsr fz"},
      {"\tlda #fz", "\tlda #fz"},
      {"fz\tnop", "fz\tnop"},
      // Defined by now: the ordinary zero-page choice.
      {"\tlda fz", "\tlda fz"},
      {"\tlda fz,x", "\tlda fz,x"},
      {"\tldx fz,y", "\tldx fz,y"},
      {"\tlda fz,y", "\tlda @w fz,y"},
      {"\tlda >fz", "\tlda @w fz"},
  };
  rows.insert(rows.end(), fwd.begin(), fwd.end());
}

// fa is defined at the very end, far above $FF.
void add_forward_large(std::vector<row>& rows) {
  const std::vector<row> fwd = {
      {"\tlda fa", "\tlda fa"},
      {"\tlda fa,x", "\tlda fa,x"},
      {"\tldx fa,y", "\tldx fa,y"},
      {"\tsta fa,y", "\tsta fa,y"},
      {"\tjsr fa", "\tjsr fa"},
      {"\tjmp (fa)", "\tjmp (fa)"},
      {"\tlda (fa,x)", "\tlda (<fa,x)"},
      {"\tlda (fa),y", "\tlda (<fa),y"},
      {"\tlda #fa", "\tlda #<fa"},
      {"\tlda #fa/256", "\tlda #>fa"},
      {"\tlda fa-fa", "\tlda @w fa-fa"},
  };
  rows.insert(rows.end(), fwd.begin(), fwd.end());
}

// All 151 documented opcodes, each at the edges of its operand range (the
// branch offsets have a test of their own).
void add_opcode_table(std::vector<row>& rows) {
  const std::string alu = "adc and cmp eor lda ora sbc";
  add_form(rows,
           "brk clc cld cli clv dex dey inx iny nop pha php pla plp rti rts sec sed sei tax tay tsx txa txs tya",
           {{"", ""}});
  add_form(rows, "nop clc", {{"$1234", ""}, {"#1", ""}});  // an implied operand is ignored
  add_form(rows, "asl lsr rol ror", {{"a", ""}, {"A", ""}, {"", "$00"}});
  add_form(rows, "lda", {{"", "$00"}});
  add_form(rows, alu + " cpx cpy ldx ldy",
           {{"#0", "#0"}, {"#$ff", "#$ff"}, {"#$1234", "#$34"}, {"#-1", "#$ff"}, {"#>$1234", "#$34"}});
  add_form(rows, alu + " asl bit cpx cpy dec inc ldx ldy lsr rol ror sta stx sty",
           {{"0", "$00"},
            {"$FF", "$ff"},
            {"<$12", "$12"},
            {"$100", "$100"},
            {"$ffff", "$ffff"},
            {"-1", "$ffff"},
            {">$12", "@w $12"},
            {"<$1234", "$1234"}});
  add_form(rows, "jmp jsr", {{"$12", "@w $12"}, {"0", "@w $0000"}, {"-1", "$ffff"}, {">$12", "@w $12"}});
  add_form(rows, alu + " asl dec inc ldy lsr rol ror sta",
           {{"$00,x", "$00,x"},
            {"$ff,X", "$ff,x"},
            {"$100,x", "$100,x"},
            {"$ffff,X", "$ffff,x"},
            {"-1,x", "$ffff,x"},
            {">$12,x", "@w $12,x"}});
  add_form(rows, "sty", {{"$00,x", "$00,x"}, {"$ff,X", "$ff,x"}});
  add_form(rows, "ldx stx", {{"$00,y", "$00,y"}, {"$ff,Y", "$ff,y"}});
  add_form(rows, "ldx",
           {{"$100,y", "$100,y"}, {"$ffff,Y", "$ffff,y"}, {"-1,y", "$ffff,y"}, {">$12,y", "@w $12,y"}});
  // No zero page,Y here: a small value still gives absolute,Y.
  add_form(rows, alu + " sta",
           {{"$00,y", "@w $00,y"},
            {"$ff,Y", "@w $ff,y"},
            {"$100,y", "$100,y"},
            {"-1,y", "$ffff,y"},
            {"($00,x)", "($00,x)"},
            {"($ff,X)", "($ff,x)"},
            {"($1234,x)", "($34,x)"},
            {"(-1,x)", "($ff,x)"},
            {"($00),y", "($00),y"},
            {"($ff),Y", "($ff),y"},
            {"($1234),y", "($34),y"}});
  add_form(rows, "bcc bcs beq bmi bne bpl bvc bvs", {{"*+2", "*+2"}});
  add_form(rows, "jmp", {{"($1234)", "($1234)"}, {"($0)", "($0000)"}, {"(-1)", "($ffff)"}});
}

TEST(CrossCheck, EveryOpcodeAndOperandForm) {
  if (installed_references().empty())
    GTEST_SKIP() << "neither 64tass nor xa found; install with: apt-get install xa65 64tass";
  std::vector<row> rows;
  add_forward_small(rows);
  add_opcode_table(rows);
  add_forward_large(rows);
  rows.push_back({"fa\tnop", "fa\tnop"});
  check_rows(rows);

  // The table must keep covering every documented opcode: collect the first
  // byte of each row as the reference assembles it.
  if (HasFailure()) return;
  const assembled theirs = assemble_with(installed_references().front(), rows);
  std::set<unsigned char> opcodes;
  for (size_t i = 0; i < rows.size(); ++i)
    opcodes.insert(static_cast<unsigned char>(theirs.image.at(theirs.labels.at(marker(i)))));
  EXPECT_EQ(opcodes.size(), 151u);
}

// Offsets at both ends of the range and zero, by "*" arithmetic and by labels
// met before and after the branch (a forward label is undefined in pass 1).
TEST(CrossCheck, BranchOffsets) {
  if (installed_references().empty())
    GTEST_SKIP() << "neither 64tass nor xa found; install with: apt-get install xa65 64tass";
  std::vector<row> rows;
  // Backward by -128: the branch sits 126 bytes after its target.
  rows.push_back({"back\tnop", "back\tnop"});
  for (int i = 0; i < 125; ++i) rows.push_back({"\tnop", "\tnop"});
  rows.push_back({"\tbpl back", "\tbpl back"});
  add_form(rows, "bcc bcs beq bmi bne bpl bvc bvs",
           {{"*", "*"}, {"*+2", "*+2"}, {"*-126", "*-126"}, {"*+129", "*+129"}});
  rows.push_back({"self\tbvc self", "self\tbvc self"});
  rows.push_back({"\tbeq next", "\tbeq next"});
  rows.push_back({"next\tbcs next-126", "next\tbcs next-126"});
  // Forward by +127 to a label not yet defined in pass 1.
  rows.push_back({"\tbmi ahead", "\tbmi ahead"});
  for (int i = 0; i < 127; ++i) rows.push_back({"\tnop", "\tnop"});
  rows.push_back({"ahead\tnop", "ahead\tnop"});
  check_rows(rows);
}

// ---- Data directives: the same bytes at the same addresses.

// One data statement in talpo's syntax, 64tass's and xa65's.
struct data_row {
  std::string talpo, tass, xa;
};

const std::vector<data_row> data_rows = {
    {"\torg $1000", "\t* = $1000", "\t*=$1000"},
    {"\tfcb 1,2,3", "\t.byte 1,2,3", "\t.byt 1,2,3"},
    {"\tfcb 1, 2", "\t.byte 1,2", "\t.byt 1,2"},
    {"\t.byte 'AB',0,'C'", "\t.text \"AB\",0,\"C\"", "\t.asc \"AB\",0,\"C\""},
    {"\tdfb -1,$FF00,<300", "\t.byte $ff,$00,$2c", "\t.byt $ff,$00,$2c"},
    {"\tfdb $1234,*,fwd", "\t.word $1234,*,fwd", "\t.word $1234,*,fwd"},
    {"\t.word -2", "\t.word $fffe", "\t.word $fffe"},
    {"\tdw 7", "\t.word 7", "\t.word 7"},
    {"\tfcc /hello, world/", "\t.text \"hello, world\"", "\t.asc \"hello, world\""},
    {"\tfcs \"x'y\"", "\t.text \"x'y\"", "\t.asc \"x'y\""},
    {"\trmb 5", "\t.fill 5", "\t*=*+5"},
    {"\tfcb 9", "\t.byte 9", "\t.byt 9"},
    {"\t.ds $100", "\t.fill $100", "\t*=*+$100"},
    {"\tzmb 3", "\t.fill 3,0", "\t.dsb 3,0"},
    {"\tfill $EA,20", "\t.fill 20,$ea", "\t.dsb 20,$ea"},
    {"\torg $2000", "\t* = $2000", "\t*=$2000"},
    {"fwd\tfcb fwd/256", "fwd\t.byte >fwd", "fwd\t.byt >fwd"},
    {"\tds 1", "\t.fill 1", "\t*=*+1"},
    {"\tfdb fwd", "\t.word fwd", "\t.word fwd"},
};

// An assembled data program: every byte by address, the bytes in emission
// order, and the address of each row's marker.
struct data_image {
  std::map<long, unsigned char> memory;
  std::string emitted;
  std::map<std::string, long> rows;
};

// The S1 records of an S-record file, byte by address.
std::map<long, unsigned char> read_s1_records(const std::string& text) {
  std::map<long, unsigned char> memory;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("S1", 0) != 0 || line.size() < 10) continue;
    const auto byte_at = [&](size_t i) { return std::stoi(line.substr(2 + 2 * i, 2), nullptr, 16); };
    const int count = byte_at(0);
    const long address = byte_at(1) * 256L + byte_at(2);
    for (int i = 0; i < count - 3; ++i) memory[address + i] = static_cast<unsigned char>(byte_at(3 + i));
  }
  return memory;
}

// talpo's symbol file: «0400 name».
std::map<std::string, long> read_sym_file(const std::string& text) {
  std::map<std::string, long> labels;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 5) labels[line.substr(5)] = std::strtol(line.substr(0, 4).c_str(), nullptr, 16);
  return labels;
}

// Every program starts at 0, where talpo starts.
std::string data_source(const std::vector<data_row>& rows, std::string data_row::*column,
                        const std::string& start = "") {
  std::string src = start;
  for (size_t i = 0; i < rows.size(); ++i) src += marker(i) + "\n" + rows[i].*column + "\n";
  return src + marker(rows.size()) + "\n";
}

data_image data_with_talpo(const std::vector<data_row>& rows) {
  scratch_dir dir;
  dir.write("prog.asm", data_source(rows, &data_row::talpo));
  const run_result r = run_talpo(dir.path(), {"prog.asm", "-bin", "s19"});
  EXPECT_EQ(r.status, 0) << r.out;
  return {read_s1_records(dir.read("prog.s19")), dir.read("prog.bin"), read_sym_file(dir.read("prog.sym"))};
}

// 64tass writes an S-record file, which keeps the addresses; xa writes the
// bytes in emission order, without fill for the addresses skipped.
data_image data_with(const reference& ref, const std::vector<data_row>& rows) {
  scratch_dir dir;
  const bool xa = ref.program == "xa";
  dir.write("ref.s", xa ? data_source(rows, &data_row::xa, "\t*=0\n") : data_source(rows, &data_row::tass, "\t* = 0\n"));
  const run_result r =
      xa ? run_program(dir.path(), "xa", {"-o", "ref.bin", "-l", "ref.lab", "ref.s"})
         : run_program(dir.path(), "64tass",
                       {"--m6502", "--quiet", "--s-record", "-o", "ref.s19", "--labels=ref.lab", "ref.s"});
  EXPECT_EQ(r.status, 0) << ref.program << " rejected the reference source:\n" << r.out << r.err;
  data_image image;
  image.rows = read_labels(dir.read("ref.lab"));
  if (xa)
    image.emitted = dir.read("ref.bin");
  else
    image.memory = read_s1_records(dir.read("ref.s19"));
  return image;
}

TEST(CrossCheck, DataDirectivesPlaceTheSameBytesAtTheSameAddresses) {
  if (installed_references().empty())
    GTEST_SKIP() << "neither 64tass nor xa found; install with: apt-get install xa65 64tass";
  const data_image mine = data_with_talpo(data_rows);
  ASSERT_FALSE(mine.memory.empty());
  for (const reference& ref : installed_references()) {
    SCOPED_TRACE("reference: " + ref.program);
    const data_image theirs = data_with(ref, data_rows);
    for (size_t i = 0; i <= data_rows.size(); ++i) {
      const std::string m = marker(i);
      ASSERT_TRUE(theirs.rows.count(m) && mine.rows.count(m)) << m;
      EXPECT_EQ(mine.rows.at(m), theirs.rows.at(m))
          << "address before «" << (i < data_rows.size() ? data_rows[i].talpo : "the end") << "»";
    }
    if (ref.program == "xa")
      EXPECT_EQ(hex_bytes(mine.emitted), hex_bytes(theirs.emitted));
    else
      EXPECT_EQ(mine.memory, theirs.memory);
  }
}


// ---- The memory map: the same data and gap ranges as 64tass's --map.

// A program in talpo's syntax and in 64tass's, each as its source files.
struct map_program {
  std::string name;
  std::vector<std::pair<std::string, std::string>> talpo, tass;
};

const std::vector<map_program> map_programs = {
    {"two org blocks with a gap",
     {{"prog.asm",
       "count   equ  $F0\n        org  $1000\nstart   ldx  #10\nloop    dex\n        bne  loop\n"
       "        stx  count\n        jmp  start\ntext    fcc  \"count\"\n        org  $1100\n"
       "        fdb  start\n        end  start\n"}},
     {{"prog.s",
       "count = $F0\n\t* = $1000\nstart\tldx #10\nloop\tdex\n\tbne loop\n\tstx count\n\tjmp start\n"
       "text\t.text \"count\"\n\t* = $1100\n\t.word start\n"}}},
    {"storage reserved inside a block",
     {{"prog.asm",
       "\torg $C000\n\tlda #0\n\tsta flags\n\trts\nflags\trmb 1\nbuffer\trmb $20\n\tfcb 1,2,3,4\n"
       "\tfill $EA,20\n\trmb 0\n\tfdb $C000\n\tds 3\n\tzmb 2\n"}},
     {{"prog.s",
       "\t* = $C000\n\tlda #0\n\tsta flags\n\trts\nflags\t.fill 1\nbuffer\t.fill $20\n\t.byte 1,2,3,4\n"
       "\t.fill 20,$ea\n\t.word $c000\n\t.fill 3\n\t.fill 2,0\n"}}},
    {"a program in two sources",
     {{"a.asm", "\torg $0800\n\tjsr init\n\tjmp $0800\n\tfcb $FF\n"},
      {"b.asm", "init\tldx #0\n\trts\n\torg $0900\n\tfcb 1\n"}},
     {{"a.s", "\t* = $0800\n\tjsr init\n\tjmp $0800\n\t.byte $ff\n"},
      {"b.s", "init\tldx #0\n\trts\n\t* = $0900\n\t.byte 1\n"}}},
    {"blocks side by side and a long run",
     {{"prog.asm", "\torg $10\n\tfcb 1\n\torg $11\n\tfcb 2\n\torg $20\n\tzmb 300\n"}},
     {{"prog.s", "\t* = $10\n\t.byte 1\n\t* = $11\n\t.byte 2\n\t* = $20\n\t.fill 300,0\n"}}},
    {"the address space wraps",
     {{"prog.asm", "\torg $FFFC\n\tfcb 1,2,3,4,5,6\n\torg $8000\n\tfcb 7\n"}},
     {{"prog.s", "\t* = $fffc\n\t.byte 1,2,3,4,5,6\n\t* = $8000\n\t.byte 7\n"}}},
    {"nothing emitted",
     {{"prog.asm", "size\tequ 16\n\torg $0200\nbuffer\trmb size\n"}},
     {{"prog.s", "size = 16\n\t* = $0200\nbuffer\t.fill size\n"}}},
};

// One range of a map: «Data» or «Gap», its first and last address, its size.
struct map_range {
  std::string kind;
  long from, to, size;
  bool operator==(const map_range&) const = default;
};

std::ostream& operator<<(std::ostream& os, const map_range& r) {
  return os << r.kind << " " << hex_address(r.from) << "-" << hex_address(r.to) << " (" << r.size << ")";
}

// talpo's map: «Data:    $1000-$100E  size    15  offset ...». Blocks that
// only a record break separates are side by side; 64tass shows them as one.
std::vector<map_range> talpo_map_ranges(const std::string& text) {
  std::vector<map_range> ranges;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    char kind[16];
    unsigned from, to;
    long size;
    if (std::sscanf(line.c_str(), "%15s $%x-$%x size %ld", kind, &from, &to, &size) != 4) continue;
    const std::string k(kind, std::strlen(kind) - 1);
    if (k == "Data" && !ranges.empty() && ranges.back().kind == "Data" && ranges.back().to + 1 == from) {
      ranges.back().to = to;
      ranges.back().size += size;
    } else {
      ranges.push_back({k, from, to, size});
    }
  }
  return ranges;
}

// 64tass's map: «Data:         10   $1000-$1009   $000a».
std::vector<map_range> tass_map_ranges(const std::string& text) {
  std::vector<map_range> ranges;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    char kind[16];
    long size;
    unsigned from, to;
    if (std::sscanf(line.c_str(), "%15s %ld $%x-$%x", kind, &size, &from, &to) != 4) continue;
    const std::string k(kind, std::strlen(kind) - 1);
    if (k == "Data" || k == "Gap") ranges.push_back({k, from, to, size});
  }
  return ranges;
}

TEST(CrossCheck, MemoryMapRangesAgreeWith64tass) {
  if (!have_program("64tass")) GTEST_SKIP() << "64tass not found; install with: apt-get install 64tass";
  for (const map_program& prog : map_programs) {
    SCOPED_TRACE(prog.name);
    scratch_dir mine, theirs;
    std::vector<std::string> args, tass_args = {"--m6502", "--nostart", "--quiet", "--map=ref.map", "-o", "ref.bin"};
    for (const auto& [name, text] : prog.talpo) args.push_back(mine.write(name, text).filename());
    for (const auto& [name, text] : prog.tass) tass_args.push_back(theirs.write(name, text).filename());
    args.insert(args.end(), {"-nol", "map"});
    const run_result r = run_talpo(mine.path(), args);
    ASSERT_EQ(r.status, 0) << r.out;
    const run_result t = run_program(theirs.path(), "64tass", tass_args);
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    const std::string map_name = fs::path(prog.talpo.front().first).replace_extension(".map");
    EXPECT_EQ(talpo_map_ranges(mine.read(map_name)), tass_map_ranges(theirs.read("ref.map")));
  }
}

}  // namespace
}  // namespace talpo_test
