/*
 * Turns an exception or an error code into a Russian text for the user. ErrorExplanation goes by
 * the exception's dynamic type: a settings or journal error gets a text with its own path filled
 * in, while an IoError or std::bad_alloc is looked up by number in kExplanations. Whatever matches
 * nothing yields an empty string, meaning that there is nothing to add to the message.
 */
#include "ui/error_explanations.h"

#include <new>

#include "database/io_error.h"
#include "database/journal_error.h"
#include "settings/store_file_guard.h"

namespace ui {
namespace {

// `text` holds the UTF-8 bytes of a literal, so readers must decode it with fromUtf8; fromLatin1
// would garble the Cyrillic.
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
    {db::kFileNotBound, "База данных не выбрана. Откройте файл базы данных командой «Открыть»."},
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

}  // namespace

// One arg() call fills both places, since it replaces every occurrence of the lowest-numbered
// marker.
QString JournalFolderExplanation(const QString& folder) {
    return QString::fromUtf8(
               "Файл можно изменить только на месте, а для этого нужен журнал отката в папке "
               "«%1». Эта папка недоступна: это не папка, к ней нет доступа или имя журнала в "
               "ней занято. Без журнала сбой во время записи испортил бы файл, поэтому "
               "изменение не сделано, файл остался прежним. Чтение файла работает. Попросите "
               "администратора исправить папку «%1».")
        .arg(folder);
}

// Scans the rows in order and stops at the first with this code, so a second row for the same code
// would never be shown.
QString IoErrorExplanation(int code) {
    for (const Explanation& e : kExplanations) {
        if (e.code == code) return QString::fromUtf8(e.text);
    }
    // An unlisted code is not a failure: the caller gets a null QString, for which isEmpty() is
    // true.
    return {};
}

// Pass the exception by reference as it was caught: a copy made as std::exception would lose the
// type the casts look for. The pointer casts give null on a mismatch instead of throwing, so
// control falls through to the next test.
QString ErrorExplanation(const std::exception& error) {
    if (const auto* store = dynamic_cast<const settings::StoreNotAFileError*>(&error)) {
        return QString::fromUtf8(
                   "На месте файла настроек «%1» стоит не обычный файл (канал, сокет или "
                   "устройство), и прочитать или записать настройки нельзя. Удалите или "
                   "переименуйте его: программа создаст файл настроек заново.")
            .arg(store->fileName());
    }
    // Tested before IoError, so that an error that is both keeps the text naming its folder.
    if (const auto* journal = dynamic_cast<const db::JournalUnavailable*>(&error)) {
        return JournalFolderExplanation(QString::fromUtf8(journal->folder()));
    }
    if (const auto* io = dynamic_cast<const db::IoError*>(&error)) {
        return IoErrorExplanation(io->code());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        // std::bad_alloc carries no code, so it is looked up under 8 in the same table; the result
        // is empty if no row has that code.
        return IoErrorExplanation(8);
    }
    return {};
}

}  // namespace ui
