// The file layer's last system calls, kept by the shared-folder test's
// writer so that a change that stops with an error says which call on which
// path gave it: the error alone ("File not found") names neither.
#pragma once

#include <cstdio>

namespace sharetest {

// Puts a recording table in place of the file layer's calls (POSIX; on
// Windows nothing is recorded).
void TraceCalls();

// Writes the calls recorded last, oldest first, one a line.
void PrintLastCalls(std::FILE* to);

}  // namespace sharetest
