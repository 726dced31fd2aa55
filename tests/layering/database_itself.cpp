// A core source reaching its own headers compiles.
#include "database/store/directory.h"
