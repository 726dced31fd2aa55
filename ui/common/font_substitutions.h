// The windows name the font families they were designed with. Where such a
// family is not installed, a free family of similar metrics stands in.
#pragma once

namespace ui {

// Call once, after the QApplication exists and before any window is made.
void RegisterFontSubstitutions();

}  // namespace ui
