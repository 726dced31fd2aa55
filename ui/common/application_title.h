// The program's title, as its error boxes carry it.
#pragma once

#include <QString>

namespace ui {

// The application title: the program file's name without its folder and
// without everything from its first full stop on, every character after
// the first in lower case ("Project1").
QString ApplicationTitle();

}  // namespace ui
