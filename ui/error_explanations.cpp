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
// codes it maps the system's errors to (on Windows the system's own, of
// which these are the ones its file calls give), and 102 for a database
// never bound.
constexpr Explanation kExplanations[] = {
    {6, "Файл был закрыт во время операции. Повторите действие."},
    {8, "Недостаточно памяти для этого действия. Закройте другие программы и повторите."},
    {17,
     "Файл нельзя заменить новым: он находится на другом устройстве, чем его папка. "
     "Выберите файл в обычной папке."},
    {19, "Диск защищён от записи."},
    {21, "Устройство не готово: вставьте диск или проверьте подключение."},
    {25, "Это не обычный файл: он не допускает чтения с произвольного места."},
    {31, "Устройство или система сообщили о сбое. Повторите позже."},
    {32, "Файл открыт другой программой или другой копией справочника. Повторите позже."},
    {33, "Часть файла заблокирована другой программой. Повторите позже."},
    {36,
     "Файловая система не поддерживает блокировку файлов (например, сетевой диск без службы "
     "блокировок)."},
    {39, "Недостаточно места на диске."},
    {50, "Файловая система, на которой лежит файл, не поддерживает эту операцию."},
    {80, "Файл с таким именем уже существует."},
    {87, "Файловая система отвергла операцию как недопустимую."},
    {db::kFileNotBound, "База данных не выбрана. Откройте файл базы данных командой «Открыть»."},
    {db::kDiskFull, "Недостаточно места на диске."},
    {123, "Синтаксическая ошибка в имени файла, имени папки или метке тома."},
    {145, "Папка не пуста."},
    {170, "Файл занят системой. Повторите позже."},
    {223, "Файл слишком велик для этого диска."},
    {206, "Имя файла или его расширение слишком длинное."},
    {1117, "Ошибка чтения или записи устройства: диск может быть повреждён или отключён."},
    {1175, "Старый файл не удалось заменить новым: он занят. Повторите позже."},
    {1176, "Новый файл не удалось поставить на место старого. Повторите действие."},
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
