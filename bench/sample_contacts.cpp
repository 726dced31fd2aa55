/*
 * Builds a contact list from pseudo-random draws over fixed word lists. One Random object, seeded
 * once, runs through the whole list: SampleName and then SamplePhone draw from it for each
 * contact, so adding or removing a draw, or changing the length of a word list, alters the
 * contacts that follow. The word lists are converted to Windows-1251 once, on first use, and the
 * names are put together directly in those bytes.
 */
#include "bench/sample_contacts.h"

#include <array>
#include <vector>

#include "tests/database/windows1251.h"

namespace bench {

namespace {

// splitmix64: the standard distributions differ between libraries, this
// does not.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state advances by a fixed step before it is mixed, so a seed of zero works like any
    // other. The arithmetic relies on unsigned 64-bit wrap-around.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be zero, as it is the divisor. The bias of the remainder is
    // negligible for the small ranges used here.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    template <class List>
    const std::string& Pick(const List& list) {
        // Returns a reference into the list, which must be non-empty and outlive the use of the
        // result. An entry that is listed several times is drawn proportionally more often, which
        // is how the lists set their weights.
        return list[Below(list.size())];
    }

private:
    std::uint64_t state_;
};

// The source literals are UTF-8, so each word is converted here; mixing unconverted Cyrillic into
// a name would leave two encodings in one string.
std::vector<std::string> Words(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* w : utf8) out.push_back(ToWindows1251(w));
    return out;
}

struct Vocabulary {
    std::vector<std::string> orgForms =
        Words({"ООО", "ЗАО", "ОАО", "АО", "ИП", "ГУП", "МУП", "ПАО"});
    std::vector<std::string> orgNames =
        Words({"Ромашка", "Вектор",   "Спектр",      "Альфа-Строй", "Север",     "Техносервис",
               "Радуга",  "Меридиан", "Гранит",      "Стройинвест", "Уралсталь", "Волга-Транс",
               "Каскад",  "Энергия",  "Прогресс",    "Восход",      "Кристалл",  "Лотос",
               "Феникс",  "Горизонт", "Импульс",     "Авангард",    "Титан",     "Сибирь",
               "Ёлочка",  "Агроснаб", "Связьмонтаж", "Медтехника",  "Росинка",   "Байкал"});
    // Each entry ends with the number sign, and SampleName appends the number directly to it.
    std::vector<std::string> institutions =
        Words({"Библиотека №", "Школа №", "Поликлиника №", "Детский сад №", "Аптека №",
               "Отделение связи №", "Автобаза №", "Больница №"});
    std::vector<std::string> departments = Words(
        {"Бухгалтерия", "Отдел кадров",      "Приёмная директора", "Склад",         "Гараж",
         "Касса",       "Юридический отдел", "Отдел снабжения",    "Столовая",      "Медпункт",
         "Охрана",      "Канцелярия",        "Плановый отдел",     "Диспетчерская", "Архив",
         "Отдел сбыта", "Лаборатория",       "Техотдел",           "Профком",       "Вахта"});
    // Appended to a department without a separator, so an entry has to bring its own leading
    // space.
    std::vector<std::string> departmentPlaces = Words(
        {"", "", "", " (2 этаж)", " (корпус Б)", " — вечер", " цеха №3", " главного корпуса"});
    // Only surnames whose feminine form is made by adding "а" belong here, because SampleName
    // derives the female surname that way. One ending in "ский" would come out wrong.
    std::vector<std::string> maleSurnames = Words(
        {"Иванов",   "Петров",      "Сидоров",   "Смирнов",    "Кузнецов", "Попов",    "Васильев",
         "Соколов",  "Михайлов",    "Новиков",   "Фёдоров",    "Морозов",  "Волков",   "Алексеев",
         "Лебедев",  "Семёнов",     "Егоров",    "Павлов",     "Козлов",   "Степанов", "Николаев",
         "Орлов",    "Андреев",     "Макаров",   "Никитин",    "Захаров",  "Зайцев",   "Соловьёв",
         "Борисов",  "Яковлев",     "Григорьев", "Романов",    "Воробьёв", "Сергеев",  "Кузьмин",
         "Фролов",   "Александров", "Дмитриев",  "Королёв",    "Гусев",    "Киселёв",  "Ильин",
         "Максимов", "Поляков",     "Сорокин",   "Виноградов", "Ковалёв",  "Белов",    "Медведев",
         "Антонов",  "Тарасов",     "Жуков",     "Баранов",    "Филиппов", "Комаров",  "Давыдов",
         "Беляев",   "Герасимов",   "Богданов",  "Осипов"});
    std::vector<std::string> maleNames =
        Words({"Александр",  "Алексей",   "Андрей",  "Борис",   "Валерий", "Василий", "Виктор",
               "Владимир",   "Геннадий",  "Георгий", "Дмитрий", "Евгений", "Иван",    "Игорь",
               "Константин", "Михаил",    "Николай", "Олег",    "Павел",   "Пётр",    "Роман",
               "Сергей",     "Станислав", "Юрий",    "Артём",   "Фёдор"});
    std::vector<std::string> femaleNames =
        Words({"Анна",   "Валентина", "Галина",  "Елена",  "Екатерина", "Ирина",    "Людмила",
               "Марина", "Мария",     "Наталья", "Нина",   "Ольга",     "Светлана", "Татьяна",
               "Юлия",   "Алёна",     "Дарья",   "Ксения", "Любовь",    "Надежда"});
    std::vector<std::string> malePatronymics = Words(
        {"Александрович", "Алексеевич", "Андреевич", "Борисович", "Викторович", "Владимирович",
         "Дмитриевич", "Евгеньевич", "Иванович", "Игоревич", "Михайлович", "Николаевич", "Олегович",
         "Павлович", "Петрович", "Сергеевич", "Юрьевич", "Фёдорович"});
    std::vector<std::string> femalePatronymics = Words(
        {"Александровна", "Алексеевна", "Андреевна", "Борисовна", "Викторовна", "Владимировна",
         "Дмитриевна", "Евгеньевна", "Ивановна", "Игоревна", "Михайловна", "Николаевна", "Олеговна",
         "Павловна", "Петровна", "Сергеевна", "Юрьевна", "Фёдоровна"});
    // These follow the patronymic directly, so each carries its own comma or space.
    std::vector<std::string> jobs =
        Words({"", "", "", "", ", бухгалтер", ", директор", ", инженер", ", мастер участка",
               ", завхоз", ", секретарь", " (дом.)", " (моб.)"});
    // A trailing space is a signal to SamplePhone that an extension number must follow; " (факс)"
    // ends without one and stays as it is.
    std::vector<std::string> phoneSuffixes =
        Words({"", "", "", "", "", "", " доб. ", " (факс)", " вн. "});
    // Plain digits have the same bytes in UTF-8 and Windows-1251, so these need no conversion. The
    // codes differ in length, and the phone numbers with them.
    std::vector<std::string> cityCodes = {"495", "812", "343", "383", "846", "863", "3822"};
};

const Vocabulary& Vocab() {
    // Constructed on the first call and kept until the program ends, so the conversion happens
    // once and references from Pick stay valid.
    static const Vocabulary vocabulary;
    return vocabulary;
}

// "ООО «Ромашка»", "Школа №57", "Бухгалтерия (2 этаж)", "Иванова Анна Петровна, бухгалтер".
std::string SampleName(Random& r) {
    const Vocabulary& v = Vocab();
    // One draw from 0 to 99 chooses the kind by cumulative limits: 0 to 19 an organisation (20%),
    // 20 to 27 a numbered institution (8%), 28 to 44 a department (17%), and the remaining 55% a
    // person.
    const std::size_t kind = r.Below(100);
    std::string name;
    if (kind < 20) {
        // The quotation marks are written as Windows-1251 bytes because the words around them are
        // already converted.
        name = r.Pick(v.orgForms) + " \xAB" + r.Pick(v.orgNames) + "\xBB";  // « »
    } else if (kind < 28) {
        // The added one makes the range 1 to 300, so that no institution has the number 0.
        name = r.Pick(v.institutions) + std::to_string(1 + r.Below(300));
    } else if (kind < 45) {
        name = r.Pick(v.departments) + r.Pick(v.departmentPlaces);
    } else {
        // Drawn once and used for surname, first name and patronymic alike, so that the three
        // agree in gender.
        const bool female = r.Below(2) == 0;
        std::string surname = r.Pick(v.maleSurnames);
        // Changes a copy of the list's entry: "Иванов" becomes "Иванова" for this contact only.
        if (female) surname += ToWindows1251("а");
        name = surname + " " + (female ? r.Pick(v.femaleNames) : r.Pick(v.maleNames)) + " " +
               (female ? r.Pick(v.femalePatronymics) : r.Pick(v.malePatronymics)) + r.Pick(v.jobs);
    }
    return name;
}

// Builds text rather than a number, so leading zeros are kept and the length is exactly `count`.
std::string Digits(Random& r, std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k) out.push_back(static_cast<char>('0' + r.Below(10)));
    return out;
}

// "2-15-40", "(495) 123-45-67", "8-912-345-67-89", "+7 812 555-01-23 доб. 214".
std::string SamplePhone(Random& r) {
    const Vocabulary& v = Vocab();
    std::string phone;
    // The four forms are equally likely: a short local number, a city code in brackets, a mobile
    // number starting with 8-9, and, for the draw 3, the international form.
    switch (r.Below(4)) {
        case 0:
            phone = Digits(r, 1) + "-" + Digits(r, 2) + "-" + Digits(r, 2);
            break;
        case 1:
            phone = "(" + r.Pick(v.cityCodes) + ") " + Digits(r, 3) + "-" + Digits(r, 2) + "-" +
                    Digits(r, 2);
            break;
        case 2:
            phone =
                "8-9" + Digits(r, 2) + "-" + Digits(r, 3) + "-" + Digits(r, 2) + "-" + Digits(r, 2);
            break;
        default:
            phone = "+7 " + r.Pick(v.cityCodes) + " " + Digits(r, 3) + "-" + Digits(r, 2) + "-" +
                    Digits(r, 2);
            break;
    }
    const std::string& suffix = r.Pick(v.phoneSuffixes);
    phone += suffix;
    // The test for an empty suffix comes first because back() on an empty string is undefined.
    // With " доб. " three digits are added, as in "доб. 214".
    if (!suffix.empty() && suffix.back() == ' ') phone += Digits(r, 3);
    return phone;
}

}  // namespace

std::string ToWindows1251(std::string_view utf8) {
    return db::test::Windows1251(utf8);
}

// `count` has no influence on the draws, so with the same seed a shorter list is the beginning of
// a longer one.
db::ContactList SampleContacts(std::size_t count, std::uint64_t seed) {
    Random r(seed);
    db::ContactList contacts;
    contacts.reserve(count * 40, count);
    for (std::size_t i = 0; i < count; ++i) {
        // The name is drawn in a statement of its own before the phone. As two arguments of one
        // call they would be evaluated in an unspecified order, and both advance the same
        // generator.
        const std::string name = SampleName(r);
        contacts.push_back(name, SamplePhone(r));
    }
    return contacts;
}

}  // namespace bench
