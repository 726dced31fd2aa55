// The helpers of the file layer tests, all of them, for the suites that use
// most: the scratch folder and file access (scratch_files.h), another
// holder of a file (lock_holder.h), failing system calls (failing_calls.h)
// and the tables of writing operations and refused paths
// (writing_operations.h).
#pragma once

#include "tests/database/failing_calls.h"
#include "tests/database/lock_holder.h"
#include "tests/database/scratch_files.h"
#include "tests/database/writing_operations.h"
