// The pictures the windows and the program's icon are drawn from, compiled
// into the program as the "forms" resources.
#pragma once

namespace ui {

// Resource path of the About window's picture.
inline constexpr const char* kAboutPicturePath = ":/forms/about.jpg";

// The windows' resources live in a static library, whose registration the
// linker would otherwise drop; every user of them calls this first. Safe to
// call any number of times.
void InitFormResources();

}  // namespace ui
