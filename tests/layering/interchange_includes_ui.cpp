// The file formats know no window.
#include "ui/main_window/Unit1.h"
