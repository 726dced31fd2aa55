// What is remembered knows no window.
#include "ui/Unit1.h"
