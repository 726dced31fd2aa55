// What the program sets up once its QApplication exists and before its
// first window: shared by the program and the harnesses that show its
// windows, so that they look and read alike.
#pragma once

namespace ui {

// Lets screen readers find the table's pop-up menu, installs Qt's own texts
// in Russian (the buttons of the message boxes and the file dialogs read as
// they do on a Russian system), registers the stand-ins of the windows'
// font families and sets the program's icon.
void SetUpApplication();

}  // namespace ui
