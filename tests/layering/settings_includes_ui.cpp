// What is remembered knows no window.
#include "ui/main_window/Unit1.h"
