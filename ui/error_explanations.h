// Russian explanations under the error box's own text.
//
// The box's text keeps the program's convention ("I/O error 112.",
// "std::bad_alloc."), which says nothing to most users; the explanation
// tells them what happened and what they can do.
#pragma once

#include <QString>
#include <exception>

namespace ui {

// The explanation of an input/output error code, empty for the codes whose
// message already says what happened ("File not found" and the like).
QString IoErrorExplanation(int code);

// The explanation of a rewrite in place refused for want of a journal in
// `folder`.
QString JournalFolderExplanation(const QString& folder);

// The explanation of the error that ended an action, empty when its
// message needs none.
QString ErrorExplanation(const std::exception& error);

}  // namespace ui
