#include "ui/error_explanations.h"

#include <new>

#include "database/io_error.h"

namespace ui {
namespace {

struct Explanation {
    int code;
    const char* text;
};

// Every code the file layer can report without a message of its own: the
// codes it maps the system's errors to, and the runtime's code for a
// database never bound.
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
};

}  // namespace

QString IoErrorExplanation(int code) {
    for (const Explanation& e : kExplanations) {
        if (e.code == code) return QString::fromUtf8(e.text);
    }
    return {};
}

QString ErrorExplanation(const std::exception& error) {
    if (const auto* io = dynamic_cast<const db::IoError*>(&error)) {
        return IoErrorExplanation(io->code());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return IoErrorExplanation(8);
    }
    return {};
}

}  // namespace ui
