// The busy cursor while the file layer waits out a short sharing conflict
// (database/platform/sharing_retry.h): the user sees that the program is at work,
// not hung, for the second it may take.
#pragma once

namespace ui {

// Has the file layer tell the application when it waits. Once is enough;
// again changes nothing.
void InstallSharingWaitCursor();

}  // namespace ui
