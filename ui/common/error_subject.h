// What a failed action was working on, so that its error box can name the
// file and say what to do next.
//
// An action runs with the subject it works on (the main window's is the
// database in use). A step on another file (an export's target, a file
// being imported) marks its failure with that file, which then takes the
// action's place in the explanation.
#pragma once

#include <QString>
#include <utility>

#include "database/platform/io_error.h"
#include "database/platform/journal_error.h"

namespace ui {

struct FileSubject {
    enum class Role {
        None,          // no file: the action works on none the user chose
        Database,      // the database in use, or the one being opened
        NewDatabase,   // a database file being made
        SaveCopy,      // the copy "Сохранить как" writes
        ExportTarget,  // the file an export writes
        ImportSource,  // the file an import reads
    };
    Role role = Role::None;
    QString path;  // as the user typed or chose it
};

// An input/output error of a step on the subject's file.
class SubjectError : public db::IoError {
public:
    SubjectError(int code, FileSubject subject) : IoError(code), subject_(std::move(subject)) {}
    const FileSubject& subject() const { return subject_; }

private:
    FileSubject subject_;
};

// Runs a step on `subject`'s file: its input/output failure is that file's.
// A failure already marked keeps its mark.
template <class Step>
auto OnFile(const FileSubject& subject, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const SubjectError&) {
        throw;
    } catch (const db::JournalUnavailable&) {
        // It names the journal folder, which is what must be mended.
        throw;
    } catch (const db::IoError& error) {
        throw SubjectError(error.code(), subject);
    }
}

}  // namespace ui
