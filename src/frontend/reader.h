// Source line reader: hands the pass driver one line at a time, from the
// current source file or, while a macro runs, from its stored body; every line
// passes the macro processor on the way.
#pragma once

#include <cstdint>
#include <cstdio>

namespace talpo {

// A file read line by line the way a text-mode stream of the old systems read
// it: carriage returns are dropped and the byte 0x1A ends the file for good.
struct text_stream {
  FILE* fp = nullptr;
  bool ended = false;  // a 0x1A byte has been read
};

// Size of one raw line piece: 127 characters, the newline included, and a NUL.
constexpr int FNLINE_SIZE = 128;

// The open source file that fetch reads while no macro body runs.
extern text_stream src_file;
// The raw line that fetch read last.
extern char fnline[FNLINE_SIZE];
// 1 while pass 1 runs; set on every call of getline. The macro store records only then.
extern uint16_t firstpass;

// Makes `fp` the source file that the next getline calls read.
void reader_set_source(FILE* fp);

// Copies the next line (after macro expansion) into `buf` and returns it, or
// returns null at the end of the current source file. The first call of a run
// creates the macro-body file; failing that, the run stops with status 255.
char* getline(char* buf);

// Reads the next raw line into `buf` from the running macro body, or from the
// source file while none runs. At the end `buf` holds the empty line.
char* fetch(char* buf);

// Reads one line piece into `buf` (at most size-1 characters, up to and
// including a newline), dropping carriage returns and ending at 0x1A.
// Returns false, with `buf` empty, when nothing was read.
bool read_text_line(text_stream& s, char* buf, int size);

// Back to the state of a fresh process.
void reader_reset();

}  // namespace talpo
