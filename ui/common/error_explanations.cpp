/*
 * Turns a caught exception into the Russian text shown under an error message. ExplainError picks
 * a branch by the exception's dynamic type; for an input/output error it first settles which file
 * is meant, then hands code, path and role to ExplainCode. For several codes that function looks
 * at the path again, so the answer describes the disk at the time of explaining, which may differ
 * from the moment of failure. Other codes fall back to the table behind IoErrorExplanation, which
 * ErrorExplanation also uses when it has no file to name. The code keeps no changing state of its
 * own between calls.
 */
#include "ui/common/error_explanations.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <new>
#include <optional>

#include "database/format/contact_index.h"
#include "database/platform/file_size_limit.h"
#include "database/platform/io_error.h"
#include "database/platform/journal_error.h"
#include "interchange/import_error.h"
#include "settings/settings_store.h"
#include "settings/store_file_guard.h"

namespace ui {
namespace {

// One row of the table below. The lookup is linear and the first row with a matching code wins, so
// a second row with the same code would never be read.
struct Explanation {
    int code;
    const char* text;
};

// Every code the file layer can report without a message of its own: the
// codes it maps the system's errors to (on Windows the system's own, of
// which the last ones here are those only its file calls give), and the
// runtime's code for a database never bound.
constexpr Explanation kExplanations[] = {
    {db::kInvalidHandle, "Файл был закрыт во время операции. Повторите действие."},
    {db::kNotEnoughMemory,
     "Недостаточно памяти для этого действия. Закройте другие программы и повторите."},
    {db::kNotSameDevice,
     "Файл нельзя заменить новым: он находится на другом устройстве, чем его папка. "
     "Выберите файл в обычной папке."},
    {db::kSeekFailed, "Это не обычный файл: он не допускает чтения с произвольного места."},
    {db::kGeneralFailure, "Устройство или система сообщили о сбое. Повторите позже."},
    {db::kSharingViolation,
     "Файл открыт другой программой или другой копией справочника. Повторите позже."},
    {db::kSharingBufferExceeded,
     "Файловая система не поддерживает блокировку файлов (например, сетевой диск без службы "
     "блокировок)."},
    {db::kNotSupported, "Файловая система, на которой лежит файл, не поддерживает эту операцию."},
    {db::kFileExists, "Файл с таким именем уже существует."},
    {db::kInvalidParameter, "Файловая система отвергла операцию как недопустимую."},
    {db::kFileNotBound,
     "База данных не выбрана. Создайте новую базу: «Фаил» → «Создать», или откройте "
     "существующую: «Фаил» → «Открыть»."},
    {db::kDiskFull, "Недостаточно места на диске."},
    {db::kDirectoryNotEmpty, "Папка не пуста."},
    {db::kBusy, "Файл занят системой. Повторите позже."},
    {db::kFileTooLarge, "Файл слишком велик для этого диска."},
    {db::kIoDeviceError,
     "Ошибка чтения или записи устройства: диск может быть повреждён или отключён."},
    // Windows' own, from its file calls.
    {19, "Диск защищён от записи."},                                         // ERROR_WRITE_PROTECT
    {21, "Устройство не готово: вставьте диск или проверьте подключение."},  // ERROR_NOT_READY
    {33, "Часть файла заблокирована другой программой. Повторите позже."},   // ERROR_LOCK_VIOLATION
    {39, "Недостаточно места на диске."},  // ERROR_HANDLE_DISK_FULL
    {123,
     "Синтаксическая ошибка в имени файла, имени папки или метке тома."},  // ERROR_INVALID_NAME
    {206, "Имя файла или его расширение слишком длинное."},  // ERROR_FILENAME_EXCED_RANGE
    {1175, "Старый файл не удалось заменить новым: он занят. Повторите позже."},
    {1176, "Новый файл не удалось поставить на место старого. Повторите действие."},
};

// These two repeat the numbers of table rows so that ExplainCode can name them as cases. Its texts
// mention the file; the table's serve when there is no file to mention.
constexpr int kHandleDiskFull = 39;
constexpr int kLockViolation = 33;

using Role = FileSubject::Role;

// The literals are UTF-8 and mostly carry %1 or %2 markers, which the caller fills with arg().
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A path as the system names it, from its root: a relative one (the first
// start's "C:\" on a system without drive letters) is looked for in the
// current folder, and the user is told so.
QString Shown(const QString& path) {
    // Only the text of the path is worked on, so this also serves files that do not exist.
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// The file as a sentence names it after its first word: "файл базы
// данных «…»".
QString FileNamed(Role role, const QString& path) {
    // There is no default, so a compiler that checks switches over enums can point out a role
    // added later. The return after the switch is reached only by a value outside the enum.
    switch (role) {
        case Role::Database:
            return Text("файл базы данных %1").arg(Shown(path));
        case Role::NewDatabase:
            return Text("файл новой базы %1").arg(Shown(path));
        case Role::SaveCopy:
            return Text("файл копии %1").arg(Shown(path));
        case Role::ExportTarget:
            return Text("файл экспорта %1").arg(Shown(path));
        case Role::ImportSource:
        case Role::None:
            return Text("файл %1").arg(Shown(path));
    }
    return Shown(path);
}

// The same at the start of a sentence.
QString FileOf(Role role, const QString& path) {
    // The text is never empty, because even the fallback holds the quotation marks, so index 0 is
    // valid. "файл копии «…»" becomes "Файл копии «…»"; a leading quotation mark would stay as it
    // is.
    QString text = FileNamed(role, path);
    text[0] = text[0].toUpper();
    return text;
}

// The closing advice depends on the role alone, not on the error, so it must make sense after
// every sentence that WithStep puts before it.
QString NextStep(Role role) {
    switch (role) {
        case Role::Database:
            return OpenOrCreateStep();
        case Role::NewDatabase:
            return Text("Исправьте имя файла или каталог и нажмите «Ok» ещё раз.");
        case Role::SaveCopy:
            return Text("Выберите в «Сохранить как» другую папку или другое имя файла.");
        case Role::ExportTarget:
            return Text("Выберите для экспорта другую папку или другое имя файла.");
        case Role::ImportSource:
            return Text("Выберите для импорта другой файл.");
        case Role::None:
            return Text("Повторите действие.");
    }
    return {};
}

// The topmost folder of the path that is not there (the one to make), or
// the one that is a file where a folder should be; nothing when every
// folder of the path is there.
std::optional<QFileInfo> MissingFolder(const QString& path) {
    std::optional<QFileInfo> missing;
    QDir folder = QFileInfo(path).absoluteDir();
    for (;;) {
        const QFileInfo info(folder.absolutePath());
        // If the file's own folder is there, this returns on the first pass with nothing set,
        // which MissingPath takes to mean that the folders are not to blame.
        if (info.isDir()) return missing;
        missing = info;
        // Something that exists here but is not a folder ends the search: it stands where the
        // folder should be, and the caller tells this case from an absent folder by exists().
        if (info.exists() || !folder.cdUp()) return missing;
    }
}

// True for devices, sockets and pipes. A symbolic link is judged by its target, so a link to an
// ordinary file does not count.
bool IsOtherThanFile(const QFileInfo& info) {
    return info.exists() && !info.isFile() && !info.isDir();
}

QString NotAFile(const QString& path) {
    return Text(
               "%1 — не обычный файл, а устройство, сокет или канал: в нём не может храниться "
               "справочник.")
        .arg(Shown(path));
}

// The step is appended, not filled in with arg(), so a percent sign in a path already inside the
// sentence cannot be taken for a marker.
QString WithStep(const QString& what, Role role) {
    return what + QLatin1Char(' ') + NextStep(role);
}

QString MissingPath(const QString& path, Role role) {
    const std::optional<QFileInfo> folder = MissingFolder(path);
    // The system reported a bad path although the file's folder is there, which leaves the name
    // itself as the cause to report.
    if (!folder)
        return Text("Путь %1 недопустим: имя слишком длинное или содержит недопустимые знаки.")
            .arg(Shown(path));
    // Both values go into one arg() call, which replaces the markers together. With two chained
    // calls, a folder whose name contains "%2" would have the second value put into its name.
    if (folder->exists())
        return Text("%1 — файл, а не папка, поэтому %2 не может в ней лежать.")
            .arg(Shown(folder->filePath()), FileNamed(role, path));
    return Text("Папка %1 не существует, поэтому %2 недоступен.")
        .arg(Shown(folder->filePath()), FileNamed(role, path));
}

// One code covers many causes, so the checks narrow it down from the path's present state. Their
// order matters: the kind of object comes first, then whether it exists, and permissions last,
// since these say something useful only about an existing ordinary file.
QString AccessDenied(const QString& path, Role role) {
    const QFileInfo info(path);
    if (info.isDir()) return Text("%1 — это папка, а не файл.").arg(Shown(path));
    if (IsOtherThanFile(info)) return NotAFile(path);
    if (!info.exists()) {
        const QString folder = info.absolutePath();
        // The file is absent but its folder is there, so the refusal is put down to creating a
        // file in that folder. If the folder is not there either, the missing path is the better
        // explanation.
        if (QFileInfo(folder).isDir())
            return Text("Нет прав на запись в папку %1.").arg(Shown(folder));
        return MissingPath(path, role);
    }
    if (!info.isReadable()) return Text("Нет прав на чтение: %1.").arg(FileOf(role, path));
    if (!info.isWritable())
        return Text(
                   "%1 открыт только для чтения или принадлежит другому пользователю: изменить "
                   "его нельзя.")
            .arg(FileOf(role, path));
    // The file looks readable and writable now and was still refused, for instance because its
    // permissions have changed since or the refusal comes from a rule these checks do not see. The
    // text therefore states only the refusal.
    return Text("Доступ запрещён: %1.").arg(FileOf(role, path));
}

QString TooLarge(const QString& path) {
    // A size limit set on the process is blamed before the file system, and the path is then left
    // out because moving the file would not help. The Russian locale groups the digits, so 1048576
    // reads as 1 048 576.
    if (const std::optional<std::uint64_t> limit = db::FileSizeLimit()) {
        return Text(
                   "Превышено ограничение размера файлов, установленное для программы "
                   "(ulimit -f): %1 байт. Снимите ограничение (ulimit -f unlimited) и "
                   "запустите программу снова.")
            .arg(QLocale(QLocale::Russian).toString(static_cast<qulonglong>(*limit)));
    }
    return Text(
               "%1 стал бы больше, чем допускает файловая система его диска. Перенесите его на "
               "диск с другой файловой системой (например, NTFS вместо FAT32).")
        .arg(Shown(path));
}

// A file read whole holds more contacts than a list can number.
QString TooManyContacts(const FileSubject& subject) {
    // ErrorExplanation passes an empty subject, so the sentence needs a general name to begin with
    // when there is no path.
    const QString file =
        subject.path.isEmpty() ? Text("Файл базы данных") : FileOf(subject.role, subject.path);
    return Text(
               "%1 содержит больше %2 контактов: столько справочник не вмещает. Разделите "
               "файл на несколько баз поменьше.")
        .arg(file, QLocale(QLocale::Russian).toString(static_cast<qulonglong>(db::kMaxContacts)));
}

QString Retry(const QString& what) {
    return what + Text(" Освободите место и повторите действие.");
}

// What the code means for the file at `path`, as that file stands now, and
// what to do.
QString ExplainCode(int code, const QString& path, Role role) {
    // Cases that return here replace the table's text with one about this file. Those that break
    // get the general sentence after the switch, followed by the table's text or, failing that,
    // the bare code.
    switch (code) {
        case db::kFileNotFound:
            return WithStep(Text("%1 не найден.").arg(FileOf(role, path)), role);
        case db::kPathNotFound:
            return WithStep(MissingPath(path, role), role);
        case db::kAccessDenied:
            return WithStep(AccessDenied(path, role), role);
        case db::kTooManyOpenFiles:
            return Text(
                "Открыто слишком много файлов. Закройте другие программы и повторите "
                "действие.");
        // Only a device, socket or pipe at the path gets its own explanation; for anything else
        // the code says too little and the general ending applies.
        case db::kGeneralFailure:
            if (IsOtherThanFile(QFileInfo(path))) return WithStep(NotAFile(path), role);
            break;
        case db::kSharingViolation:
        case kLockViolation:
            return Text(
                       "%1 открыт другой программой или другой копией справочника. Закройте "
                       "её или подождите и повторите действие.")
                .arg(FileOf(role, path));
        case db::kDiskFull:
        case kHandleDiskFull:
        case db::kDiskWriteFull:
            return Retry(
                Text("На диске, где лежит %1, недостаточно места.").arg(FileNamed(role, path)));
        case db::kFileTooLarge:
            return TooLarge(path);
        // No file is bound, so naming one would mislead. The table's text stands alone and already
        // contains the next step.
        case db::kFileNotBound:
            return IoErrorExplanation(code);
        default:
            break;
    }
    const QString own = IoErrorExplanation(code);
    const QString what = Text("%1: действие не выполнено.").arg(FileOf(role, path));
    if (!own.isEmpty()) return what + QLatin1Char(' ') + own;
    // Here arg() applies to the second literal alone, before the joining, so the code cannot land
    // in a percent sign within the path held by `what`.
    return what + Text(
                      " Система сообщила код ошибки %1. Повторите действие; если ошибка "
                      "повторяется, проверьте диск и права на файл.")
                      .arg(code);
}

QString ExplainSettings(const settings::SettingsError& error) {
    // The cause is told apart only by how the message begins. These prefixes must stay equal to
    // the wording of the thrown messages: a reworded read error would end up in the last branch
    // and be explained as a failed write.
    const QString message = QString::fromUtf8(error.what());
    const QString store = QStringLiteral("«%1»").arg(settings::StoreFileName());
    if (message.startsWith(QLatin1String("Invalid data type")))
        return Text(
                   "В настройках программы (%1) путь к базе данных записан не строкой. Откройте "
                   "базу: «Фаил» → «Открыть», и путь будет записан заново.")
            .arg(store);
    if (message.startsWith(QLatin1String("Failed to get data")))
        return Text(
                   "Не удалось прочитать настройки программы из %1. Проверьте, что это "
                   "обычный файл, доступный вам для чтения, и запустите программу снова.")
            .arg(store);
    return Text(
               "Не удалось записать настройки программы в %1. Проверьте, что этот файл и "
               "его папка доступны вам для записи, и повторите действие.")
        .arg(store);
}

}  // namespace

QString JournalFolderExplanation(const QString& folder) {
    // The marker occurs twice and a single arg() fills both. The folder is shown as given, without
    // being made absolute.
    return QString::fromUtf8(
               "Файл можно изменить только на месте, а для этого нужен журнал отката в папке "
               "«%1». Эта папка недоступна: это не папка, к ней нет доступа или имя журнала в "
               "ней занято. Без журнала сбой во время записи испортил бы файл, поэтому "
               "изменение не сделано, файл остался прежним. Чтение файла работает. Попросите "
               "администратора исправить папку «%1».")
        .arg(folder);
}

QString IoErrorExplanation(int code) {
    for (const Explanation& e : kExplanations) {
        // A code without a row yields an empty string, which callers test for to choose their own
        // fallback.
        if (e.code == code) return QString::fromUtf8(e.text);
    }
    return {};
}

// This variant knows no file. Even a SubjectError, being an IoError, gets only the table's text
// for its code here, and its stored file goes unused.
QString ErrorExplanation(const std::exception& error) {
    if (const auto* store = dynamic_cast<const settings::StoreNotAFileError*>(&error)) {
        return QString::fromUtf8(
                   "На месте файла настроек «%1» стоит не обычный файл (канал, сокет или "
                   "устройство), и прочитать или записать настройки нельзя. Удалите или "
                   "переименуйте его: программа создаст файл настроек заново.")
            .arg(store->fileName());
    }
    // Tested ahead of the general input/output error, so that the text can name the folder
    // whichever other types the exception also matches.
    if (const auto* journal = dynamic_cast<const db::JournalUnavailable*>(&error)) {
        return JournalFolderExplanation(QString::fromUtf8(journal->folder()));
    }
    if (dynamic_cast<const db::TooManyContacts*>(&error) != nullptr)
        return TooManyContacts(FileSubject{});
    if (const auto* io = dynamic_cast<const db::IoError*>(&error)) {
        return IoErrorExplanation(io->code());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return IoErrorExplanation(db::kNotEnoughMemory);
    }
    return {};
}

// Used both as the step for the database role and after an empty database path. The table row for
// db::kFileNotBound spells out the same advice in its own literal, so a renamed menu item has to
// be changed in both places.
QString OpenOrCreateStep() {
    return Text(
        "Создайте новую базу: «Фаил» → «Создать», или откройте существующую: «Фаил» → "
        "«Открыть».");
}

QString ExplainError(const std::exception& error, const FileSubject& subject) {
    if (dynamic_cast<const db::TooManyContacts*>(&error) != nullptr)
        return TooManyContacts(subject);
    // These name their own folder or file already.
    if (dynamic_cast<const db::JournalUnavailable*>(&error) != nullptr ||
        dynamic_cast<const settings::StoreNotAFileError*>(&error) != nullptr)
        return ErrorExplanation(error);
    if (const auto* io = dynamic_cast<const db::IoError*>(&error)) {
        // A mark set by OnFile outranks the action's subject. If an export started from the main
        // window fails on its target, `subject` is the database but the mark holds the export
        // file, and the user must be sent to the latter. The reference copies nothing and stays
        // valid because both candidates outlive this call.
        const auto* marked = dynamic_cast<const SubjectError*>(&error);
        const FileSubject& file = marked ? marked->subject() : subject;
        // An unbound database is left out because its table text already says that none is chosen
        // and how to choose one.
        if (file.role == Role::Database && file.path.isEmpty() && io->code() != db::kFileNotBound)
            return Text("Путь к базе данных пуст. ") + OpenOrCreateStep();
        if (file.role == Role::None || file.path.isEmpty()) {
            // ExplainCode would build its sentences around a path, so without one only the table
            // can answer. Codes with no row, such as db::kFileNotFound, still get a short step
            // here, where ErrorExplanation would return nothing.
            const QString own = IoErrorExplanation(io->code());
            return own.isEmpty() ? Text("Повторите действие.") : own;
        }
        return ExplainCode(io->code(), file.path, file.role);
    }
    // settings::StoreNotAFileError was dealt with above, so it does not reach the guess by message
    // prefix.
    if (const auto* settingsError = dynamic_cast<const settings::SettingsError*>(&error))
        return ExplainSettings(*settingsError);
    // Only the next step is added here; the text says nothing about what is wrong in the file.
    if (dynamic_cast<const interchange::ImportError*>(&error) != nullptr)
        return Text(
            "Исправьте файл в программе, которая его создала, или выберите для импорта "
            "другой файл.");
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return IoErrorExplanation(db::kNotEnoughMemory);
    // The last resort for exceptions matching none of the types above, so that the explanation is
    // not left empty.
    return Text(
        "Действие не выполнено. Повторите его; если ошибка повторяется, напишите "
        "разработчику (адрес — в «Справка» → «Помощь»).");
}

}  // namespace ui
