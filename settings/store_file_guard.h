// What keeps the settings file from hanging or stalling the program, looked
// at before QSettings touches the file (it reads the file as soon as it is
// made, and an open of a FIFO for reading waits for a writer for ever).
//
//  - Something that is no plain file at the file's place (a FIFO, a
//    socket, a device) is refused at once, with the program's usual text
//    and a Russian explanation naming the file.
//  - A writer killed while it held the file's lock leaves the lock
//    ("<file>.lock", and "<file>.lock.rmlock" of a writer that was taking a
//    stale one over), and QSettings then waits some 30 seconds before it
//    takes it over; a lock of a process of this machine that no longer
//    runs, or one left empty, is removed at once.
//  - Its new file ("<file>.XXXXXX", renamed over the file) stays behind a
//    killed writer; under the lock, which no writer holds then, every such
//    file is a dead writer's and is removed.
#pragma once

#include <QString>

#include "settings/settings_store.h"

namespace settings {

// The store's file stands, but is no plain file (nor a folder, which is
// refused as it always was).
class StoreNotAFileError : public SettingsError {
public:
    StoreNotAFileError(const std::string& text, QString fileName)
        : SettingsError(text), fileName_(std::move(fileName)) {}
    const QString& fileName() const { return fileName_; }

private:
    QString fileName_;
};

// Throws StoreNotAFileError with `text` when something other than a plain
// file or a folder stands at `fileName`; never opens it.
void RefuseSpecialStoreFile(const QString& fileName, const std::string& text);

// Removes the locks and new files that killed writers left of `fileName`.
// Best effort: what cannot be removed is QSettings' to wait for.
void ClearDeadWritersLeftovers(const QString& fileName);

}  // namespace settings
