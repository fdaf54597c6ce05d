// Forward-reference file "tztztz00.Fwd": carries from pass 1 to pass 2 the
// positions of the statements that used a name before its definition.
//
// A record is the file index and the line number, each 16 bits little-endian.
// A line number above 65535 is preceded by a marker record (file index 0,
// then the high 16 bits of the line), so that sources of up to 65535 lines
// give exactly the 4-byte records of the reference format.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/state.h"

namespace talpo {

struct fwd_position {
  uint16_t file = 0;  // 1-based source file index; 0 never names a statement
  int32_t line = 0;   // running line number of the pass
};

// The open file; it stays open until the run ends.
extern FILE* fwd_file;
// The record expected next in pass 2, or (0, 0) when none is pending.
extern fwd_position fwd_pending;

// True when the record expected next belongs to the current statement
// (file_index, line_number): pass 2 then repeats its size decision.
inline bool fwd_pending_here() { return fwd_pending.file == file_index && fwd_pending.line == line_number; }

// The file's name in the working directory.
inline constexpr const char* FWD_FILE_NAME = "tztztz00.Fwd";

// Removes the file and creates it anew (create_temp_fd); the caller holds the
// lock on the working directory that keeps other runs away from it until
// this run ends. A failure is fatal ("Can't create temp file").
void fwd_create();

// Appends the record of the current statement (file_index, line_number).
void fwd_write();

// Before pass 2: checks that the records were written (a failure is reported
// once and is fatal), goes back to the start and loads the first record.
void fwd_rewind();

// Loads the next record into fwd_pending, or (0, 0) at the end of the file.
void fwd_next();

// Closes the file and releases the lock; false, after "Can't write temp
// file tztztz00.Fwd: REASON", if a write had failed.
bool fwd_close();

// Back to the state of a fresh process (the file must be closed).
void fwd_reset();

}  // namespace talpo
