// The file layer's last system calls, kept by the shared-folder test's
// writer so that a change that stops with an error says which call on which
// path gave it: the error alone ("File not found") names neither.
#pragma once

#include <cstdio>

namespace sharetest {

// Puts a recording table in place of the file layer's calls: on POSIX
// every call, on Windows the lock's folder and owner file made.
void TraceCalls();

// Writes the calls recorded last, oldest first, one a line.
void PrintLastCalls(std::FILE* to);

// Writes how often the lock folder's making and its owner file's failed,
// by error.
void PrintCounts(std::FILE* to);

}  // namespace sharetest
