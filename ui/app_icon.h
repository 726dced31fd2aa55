// The program's icon and the pictures its windows carry in their resources.
#pragma once

#include <QIcon>

namespace ui {

// The application icon in every size it is drawn in; the same pictures are
// installed into the desktop's icon theme.
QIcon ApplicationIcon();

// Resource path of the About window's picture.
inline constexpr const char* kAboutPicturePath = ":/forms/about.jpg";

// The windows' resources live in a static library, whose registration the
// linker would otherwise drop; every user of them calls this first. Safe to
// call any number of times.
void InitFormResources();

}  // namespace ui
