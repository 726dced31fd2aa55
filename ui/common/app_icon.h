// The program's icon.
#pragma once

#include <QIcon>

namespace ui {

// The application icon in every size it is drawn in; the same pictures are
// installed into the desktop's icon theme.
QIcon ApplicationIcon();

}  // namespace ui
