#!/usr/bin/env bash
# Pictures of import and printing, on an office phone list of its own:
#   import-preview.png  the import preview of a spreadsheet saved on a Russian
#                       system (Windows-1251, ';', a heading row), duplicates
#                       counted against the database;
#   printed-page.png    the first page of the printed list as "Экспорт…"
#                       writes it to PDF, rendered by pdftoppm;
#   import-progress.png the progress dialog of reading a file for import;
#   import-finishing.png the same dialog while an import's change is written;
#   xlsx-in-calc.png    the "Книга Excel (*.xlsx)" export of the list as
#                       LibreOffice Calc opens and prints it, headless, to
#                       PDF, rendered by pdftoppm (only where LibreOffice is
#                       installed).
#   scripts/screens/exchange_screens.sh BUILD_DIR OUTPUT_FOLDER
# Needs the harness ui_exchange_show built in BUILD_DIR, iconv and pdftoppm
# (poppler-utils). No display: the preview is drawn on the offscreen
# platform, so the picture is the window's client area. The heading carries
# a fixed date, so that running it again gives the same pictures.
set -euo pipefail
show=$(cd "$1" && pwd)/scripts/screens/ui_exchange_show
mkdir -p "$2"
out=$(cd "$2" && pwd)
# A leak check of the display libraries is not what this is for.
export ASAN_OPTIONS=detect_leaks=0
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

departments=(
  "Администрация" "Архив" "Библиотека" "Бухгалтерия" "Бухгалтерия, расчётный стол"
  "Гараж" "Диспетчерская" "Канцелярия" "Касса" "Комната охраны" "Конференц-зал"
  "Лаборатория контроля качества" "Медпункт" "Отдел главного механика" "Отдел кадров"
  "Отдел материально-технического снабжения и складского хозяйства" "Отдел продаж"
  "Плановый отдел" "Приёмная директора" "Приёмная главного инженера" "Профком"
  "Серверная" "Склад готовой продукции" "Склад № 2"
  "Служба информационных технологий" "Столовая"
  "Техническая поддержка пользователей (круглосуточно)" "Транспортный цех"
  "Учебный центр" "Юридический отдел"
)
people=(
  "Абрамова Елена Викторовна" "Алексеев Дмитрий Олегович" "Белов Андрей Сергеевич"
  "Борисова Ольга Николаевна" "Васильев Игорь Петрович" "Волкова Наталья Андреевна"
  "Гаврилов Сергей Иванович" "Голубева Марина Юрьевна" "Григорьев Павел Алексеевич"
  "Данилова Татьяна Михайловна" "Дмитриев Константин Львович" "Егорова Светлана Павловна"
  "Жуков Виктор Геннадьевич" "Зайцева Анна Владимировна" "Захаров Михаил Борисович"
  "Иванов Иван Иванович" "Ильина Ксения Романовна" "Кириллов Артём Денисович"
  "Ковалёва Ирина Станиславовна" "Козлов Николай Фёдорович" "Крылова Людмила Ивановна"
  "Кузнецов Алексей Викторович" "Лебедева Юлия Сергеевна" "Макаров Роман Евгеньевич"
  "Медведева Вера Константиновна" "Михайлов Георгий Ильич" "Морозова Дарья Олеговна"
  "Никитин Владимир Александрович" "Николаева Екатерина Дмитриевна" "Орлов Евгений Павлович"
  "Павлова Галина Петровна" "Петров Пётр Петрович" "Полякова Алла Викторовна"
  "Романов Кирилл Андреевич" "Семёнова Лариса Витальевна" "Сергеев Антон Игоревич"
  "Смирнова Мария Александровна" "Соколов Олег Владимирович" "Степанова Нина Григорьевна"
  "Тарасов Максим Юрьевич" "Титова Полина Сергеевна" "Фёдоров Денис Николаевич"
  "Фролова Оксана Васильевна" "Цветков Леонид Маркович" "Чернова Валентина Ильинична"
  "Шевченко Тарас Богданович" "Широкова Регина Айратовна" "Щербаков Илья Семёнович"
  "Юдина Маргарита Олеговна" "Яковлев Станислав Игоревич"
)

# "name<TAB>number" lines: departments with their inner numbers, people with
# theirs, some with a city number, one number too wide to stand beside its
# name and one tel: URI.
{
  i=0
  for d in "${departments[@]}"; do
    i=$((i + 1))
    printf '%s\t2-%02d-%02d\n' "$d" $((10 + i)) $(((i * 37) % 100))
  done
  printf '%s\t%s\n' "Горячая линия" "8 (800) 200-00-00, доб. 1234 (в рабочие часы)"
  # As a vCard 4.0 file brings it in: a tel: URI with an extension.
  printf '%s\t%s\n' "Бюро пропусков" "tel:+7-495-600-10-10;ext=102"
  i=0
  for p in "${people[@]}"; do
    i=$((i + 1))
    if ((i % 6 == 0)); then
      printf '%s\t+7 (495) %03d-%02d-%02d\n' "$p" $((100 + i * 13)) $(((i * 7) % 100)) $(((i * 29) % 100))
    else
      printf '%s\t3-%02d-%02d\n' "$p" $((10 + i)) $(((i * 53) % 100))
    fi
    ((i % 5 != 0)) || printf '%s\t+7 (9%02d) %03d-%02d-%02d\n' "$p" $((i % 30 + 1)) $((200 + i * 7)) $(((i * 3) % 100)) $(((i * 11) % 100))
  done
} >"$work/contacts.txt"

# The database as the program writes it: Windows-1251, CR LF, sorted by the
# bytes of the names as the program sorts.
iconv -f UTF-8 -t CP1251 "$work/contacts.txt" | LC_ALL=C sort -t "$(printf '\t')" -k1,1 -s |
  LC_ALL=C awk -F '\t' '{ printf "%s\r\n%s\r\n", $1, $2 }' >"$work/офис.dat"

# A spreadsheet saved on a Russian system: a heading row, a contact already
# in the database, two numbers of one person, quotes, an empty row.
cat >"$work/contacts.csv" <<'CSV'
Название;Телефон;Мобильный;Примечание
Бухгалтерия;2-14-48;;2 этаж
"Иванов, Иван Петрович; зам. директора";2-40-01;+7 916 123-45-67;
Касса № 2;2-22-22;;
;;;
Склад № 3;3-07-16;+7 903 555-01-02;ворота со стороны ул. Заводской
Охрана, проходная № 1;2-00-01;;круглосуточно
"ООО ""Ромашка"", приёмная";8 (495) 777-88-99;;
Щербакова Анна Сергеевна;2-45-17;+7 926 700-10-20;
Эксплуатационный отдел;2-50-50;;
CSV
sed 's/$/\r/' "$work/contacts.csv" | iconv -f UTF-8 -t CP1251 >"$work/Телефоны.csv"

"$show" preview "$work/Телефоны.csv" "$work/офис.dat" --grab="$out/import-preview.png"
echo "$out/import-preview.png"

"$show" pdf "$work/офис.dat" "$work/list.pdf" --date=2026-12-22
pdftoppm -r 100 -f 1 -l 1 -singlefile -png "$work/list.pdf" "$out/printed-page"
echo "$out/printed-page.png"

"$show" progress "$work/Телефоны.csv" --grab="$out/import-progress.png"
echo "$out/import-progress.png"

"$show" finishing "$work/Телефоны.csv" --grab="$out/import-finishing.png"
echo "$out/import-finishing.png"

if command -v soffice >/dev/null && "$show" xlsx "$work/офис.dat" "$work/список.xlsx" 2>/dev/null; then
  # Calc prints the sheet as it opened it; its first page, top half.
  soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
    --convert-to pdf --outdir "$work" "$work/список.xlsx" >/dev/null 2>&1
  pdftoppm -r 100 -f 1 -l 1 -x 0 -y 0 -W 827 -H 560 -singlefile -png "$work/список.pdf" \
    "$out/xlsx-in-calc"
  echo "$out/xlsx-in-calc.png"
fi
