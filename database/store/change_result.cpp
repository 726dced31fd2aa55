#include "database/store/change_result.h"

namespace db {

// The box that shows it has no explanation to add: the text says it all.
FieldRefused::FieldRefused()
    : std::invalid_argument(
          "Поле не может содержать перевод строки, возврат каретки или знак конца файла "
          "(байт 26): в файле базы данных он разделил бы контакт. Ничего не записано") {}

}  // namespace db
