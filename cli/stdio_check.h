// The last word on standard output and standard error: a write that failed
// there (a full disk, a closed descriptor) must not end as success.
#pragma once

namespace gridlet::cli {

// Flushes standard output and looks at both streams' error flags. Returns
// `exit_code` when every write went through; otherwise a failure code (2
// in place of 0, a failure code as it was), and a failed standard output
// is said in one line on standard error, "PROGRAM: cannot write to
// standard output: REASON", where that still works. Call it once, last.
int finish_standard_streams(const char* program, int exit_code);

}  // namespace gridlet::cli
