// The core knows no window.
#include "ui/Unit1.h"
