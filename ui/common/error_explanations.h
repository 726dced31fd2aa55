// Russian explanations under the error box's own text.
//
// The box's text keeps the program's convention ("I/O error 112.",
// "File not found."), which says nothing to most users; the explanation
// tells them what happened, to which file or folder, and what they can do
// next.
#pragma once

#include <QString>
#include <exception>

#include "ui/common/error_subject.h"

namespace ui {

// What a code says by itself, without a file: empty for the codes whose
// message already says what happened ("File not found" and the like).
QString IoErrorExplanation(int code);

// The explanation of a rewrite in place refused for want of a journal in
// `folder`.
QString JournalFolderExplanation(const QString& folder);

// The explanation of the error that ended an action, empty when its
// message needs none.
QString ErrorExplanation(const std::exception& error);

// The explanation the error box shows: what happened, naming the file of
// `subject` (or the file or folder the error itself names) as it stands on
// the disk now, and the next step. Every error the program can meet gets
// one.
QString ExplainError(const std::exception& error, const FileSubject& subject);

// The next step when no database can be read: "Создайте новую базу: …".
QString OpenOrCreateStep();

}  // namespace ui
