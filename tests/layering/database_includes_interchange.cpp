// The core knows no file format beside its own.
#include "interchange/csv_reader.h"
