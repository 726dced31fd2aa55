// The file formats know no window.
#include "ui/Unit1.h"
