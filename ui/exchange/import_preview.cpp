/*
 * Shows what a file would add to the database and lets the user correct the encoding, the CSV
 * columns and the handling of duplicates before agreeing. The state behind the widgets is the CSV
 * layout, the contacts read, and one flag per contact telling whether the database already has it.
 * A changed encoding or column runs ReadAgain, which reads the file anew under a progress run and
 * then replaces that state; the check box only calls Show, which recounts from it. The dialog adds
 * nothing to the database itself. RememberChoices follows each completed read, so that
 * RestoreChoices can put the choosers back when a later one doesn't finish.
 */
#include "ui/exchange/import_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

#include "database/format/contact_list.h"
#include "interchange/import_error.h"
#include "ui/common/cp1251_boundary.h"
#include "ui/common/progress_run.h"
#include "ui/table/column_headings.h"

namespace ui {
namespace {

using interchange::Encoding;

// Item data of the column choosers besides a column's index.
constexpr int kNoColumn = -1;
// The special values are negative so that they can't collide with a column index, which counts
// from 0. ChosenColumns has to translate this one and kNameParts back into the guessed columns.
constexpr int kAllPhoneColumns = -2;
constexpr int kNameParts = -3;

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Selectable text lets the user copy a count or an error message, and reach it by keyboard.
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return label;
}

QComboBox* MakeChooser(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessibleName);
    return box;
}

QString SeparatorName(QChar separator) {
    // A tab would be invisible between the quotation marks, so it is named in words.
    if (separator == u'\t') return QStringLiteral("табуляция");
    return QStringLiteral("«%1»").arg(separator);
}

QString Contacts(std::size_t n) {
    return QStringLiteral("%1 контакта(ов)").arg(n);
}

}  // namespace

// Reading comes before building, because the column choosers are filled from layout_. With `first`
// given, the file is not read again here: its parts are moved in and count as a successful read.
// Without it, ReadFirst reads now and turns an import error into a message in the dialog.
ImportPreview::ImportPreview(interchange::ImportSource& source, const QString& fileName,
                             const db::ContactList& existing, QWidget* parent,
                             std::optional<FirstRead> first)
    : QDialog(parent),
      source_(source),
      existing_(existing),
      fileName_(QFileInfo(fileName).fileName()) {
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(QStringLiteral("Импорт контактов"));
    setModal(true);
    if (first) {
        layout_ = std::move(first->layout);
        result_ = std::move(first->result);
        there_ = std::move(first->there);
        readable_ = true;
    } else {
        ReadFirst();
    }

    // Tab walks the controls in the order they are made: the steps keep it.
    BuildFileLabel(fileName);
    BuildEncodingBox();
    QFormLayout* form = BuildChoosersForm();
    BuildPreviewTable();
    BuildSummaryLabels();
    BuildKeepDuplicatesBox();
    QDialogButtonBox* buttons = BuildButtons();
    LayOut(form, buttons);
    // The encoding box gets its first selection before this, so choosing the detected encoding
    // doesn't set off a second read.
    ConnectChoices();
    // Show writes to the labels, the table and the import button, so each of them must exist by
    // now. The choices remembered after it are the ones a first interrupted read goes back to.
    Show();
    RememberChoices();
}

// The file's name and what it was taken for, so that a wrong guess of the
// format or of a CSV's separator shows before anything is added.
void ImportPreview::BuildFileLabel(const QString&) {
    fileLabel_ = MakeLabel(this, "FileLabel");
    QString kind = interchange::FormatName(source_.format());
    if (source_.format() == interchange::Format::Csv)
        kind += QStringLiteral(", разделитель ") +
                SeparatorName(source_.separator(source_.detectedEncoding()));
    fileLabel_->setText(QStringLiteral("Файл: %1 (%2)").arg(fileName_, kind));
    fileLabel_->setAccessibleName(QStringLiteral("Импортируемый файл"));
}

// The encodings to choose from, the detected one marked and chosen.
void ImportPreview::BuildEncodingBox() {
    encodingBox_ = MakeChooser(this, "EncodingBox", QStringLiteral("Кодировка файла"));
    // Each item carries its Encoding as an int, which ChosenEncoding casts back, so the texts and
    // their order may change freely.
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1251}) {
        QString text = interchange::EncodingName(encoding);
        if (encoding == source_.detectedEncoding())
            text += QStringLiteral(" — определена по файлу");
        encodingBox_->addItem(text, static_cast<int>(encoding));
    }
    encodingBox_->setCurrentIndex(
        encodingBox_->findData(static_cast<int>(source_.detectedEncoding())));
    // A database is Windows-1251 by definition.
    encodingBox_->setEnabled(source_.format() != interchange::Format::Database);
}

// The file label and the choosers with their labels; the column choosers
// only for a CSV, the one format whose columns are guessed.
QFormLayout* ImportPreview::BuildChoosersForm() {
    auto* form = new QFormLayout;
    form->addRow(fileLabel_);
    auto* encodingLabel = new QLabel(QStringLiteral("&Кодировка:"), this);
    encodingLabel->setBuddy(encodingBox_);
    form->addRow(encodingLabel, encodingBox_);
    if (source_.format() == interchange::Format::Csv) {
        // Must run before the labels below, which take the new boxes as buddies. Later steps test
        // nameColumnBox_ to learn whether there are column choosers at all.
        BuildColumnChoosers();
        auto* nameLabel = new QLabel(QStringLiteral("Столбец с &названиями:"), this);
        nameLabel->setBuddy(nameColumnBox_);
        form->addRow(nameLabel, nameColumnBox_);
        auto* phoneLabel = new QLabel(QStringLiteral("Столбец с &телефонами:"), this);
        phoneLabel->setBuddy(phoneColumnBox_);
        form->addRow(phoneLabel, phoneColumnBox_);
    }
    return form;
}

void ImportPreview::BuildPreviewTable() {
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("PreviewTable"));
    table_->setAccessibleName(QStringLiteral("Первые контакты, которые будут добавлены"));
    table_->setHorizontalHeaderLabels({NameHeading(), PhoneHeading()});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font: a font 16 pixels high gives rows of 22. The sections are
    // fixed, so the user can't drag them to another height.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setMinimumSize(560, 300);
}

// The figures under the table, which Show fills, and the place of a
// reading error; the columns taken only where there are column choosers.
void ImportPreview::BuildSummaryLabels() {
    // Relies on BuildChoosersForm having run, since that is where the column choosers are made.
    if (nameColumnBox_) {
        columnsLabel_ = MakeLabel(this, "ColumnsLabel");
        columnsLabel_->setAccessibleName(QStringLiteral("Из каких столбцов взяты контакты"));
        columnsLabel_->setWordWrap(true);
    }
    countLabel_ = MakeLabel(this, "CountLabel");
    countLabel_->setAccessibleName(QStringLiteral("Сколько контактов будет добавлено"));
    skippedLabel_ = MakeLabel(this, "SkippedLabel");
    skippedLabel_->setAccessibleName(QStringLiteral("Сколько строк пропущено"));
    replacedLabel_ = MakeLabel(this, "ReplacedLabel");
    replacedLabel_->setAccessibleName(QStringLiteral("Сколько символов заменено"));
    duplicatesLabel_ = MakeLabel(this, "DuplicatesLabel");
    duplicatesLabel_->setAccessibleName(QStringLiteral("Сколько контактов уже есть в базе"));
    problemLabel_ = MakeLabel(this, "ProblemLabel");
    problemLabel_->setAccessibleName(QStringLiteral("Ошибка чтения файла"));
    // The message may be longer than the dialog is wide; wrapping keeps it from stretching the
    // window.
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
}

void ImportPreview::BuildKeepDuplicatesBox() {
    keepDuplicatesBox_ =
        new QCheckBox(QStringLiteral("Добавлять и контакты, которые уже есть в базе"), this);
    keepDuplicatesBox_->setObjectName(QStringLiteral("KeepDuplicatesBox"));
    keepDuplicatesBox_->setAccessibleName(keepDuplicatesBox_->text());
}

QDialogButtonBox* ImportPreview::BuildButtons() {
    auto* buttons = new QDialogButtonBox(this);
    // Kept in a member because Show enables or disables it after every read and every toggle of
    // the check box.
    importButton_ =
        buttons->addButton(QStringLiteral("Импортировать"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("ImportButton"));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

// The choosers on top, the table taking what height there is, the figures
// and the buttons under it.
void ImportPreview::LayOut(QFormLayout* form, QDialogButtonBox* buttons) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The stretch of 1 gives the table the spare height, as the other rows have a stretch of 0.
    layout->addWidget(table_, 1);
    if (columnsLabel_) layout->addWidget(columnsLabel_);
    for (QWidget* w : std::initializer_list<QWidget*>{countLabel_, skippedLabel_, replacedLabel_,
                                                      duplicatesLabel_, keepDuplicatesBox_,
                                                      problemLabel_, buttons})
        layout->addWidget(w);
}

// Another encoding may change the headings and so the column choosers
// (BuildColumnChoosers connects those); every choice of them reads the
// file again, the check box only counts anew.
void ImportPreview::ConnectChoices() {
    // True asks for a new layout as well: the columns chosen under the old encoding are dropped
    // and guessed again.
    connect(encodingBox_, &QComboBox::currentIndexChanged, this, [this] { ReadAgain(true); });
    connect(keepDuplicatesBox_, &QCheckBox::toggled, this, [this] { Show(); });
}

// Connects only after the first filling. From then on a change by the user reads with the chosen
// columns and keeps the layout, so the lists themselves stay as they are.
void ImportPreview::BuildColumnChoosers() {
    nameColumnBox_ = MakeChooser(this, "NameColumnBox", QStringLiteral("Столбец с названиями"));
    phoneColumnBox_ =
        MakeChooser(this, "PhoneColumnBox", QStringLiteral("Столбец с номерами телефонов"));
    FillColumnChoosers();
    connect(nameColumnBox_, &QComboBox::currentIndexChanged, this, [this] { ReadAgain(false); });
    connect(phoneColumnBox_, &QComboBox::currentIndexChanged, this, [this] { ReadAgain(false); });
}

// The headings may read differently in another encoding, and so may the
// guess: the choosers start again from it.
void ImportPreview::FillColumnChoosers() {
    // Clearing, adding the first item and setting the index would each emit currentIndexChanged,
    // and so start ReadAgain from within its own update. The blockers hold until the function
    // returns.
    const QSignalBlocker blockName(nameColumnBox_);
    const QSignalBlocker blockPhone(phoneColumnBox_);
    nameColumnBox_->clear();
    phoneColumnBox_->clear();
    const std::vector<int>& phones = layout_.guess.phones;
    // Offered only when there is more than one guessed column. For phones {2, 3} the item reads
    // "(2)", the number of columns, and stands first in the list.
    if (phones.size() > 1)
        phoneColumnBox_->addItem(QStringLiteral("Все столбцы с номерами (%1)").arg(phones.size()),
                                 kAllPhoneColumns);
    const std::vector<int>& parts = layout_.guess.nameParts;
    // Parts are columns that together make up a name: headings "Фамилия" and "Имя" give "Из
    // столбцов Фамилия + Имя". A guessed name column that isn't one of the parts is named as the
    // fallback.
    if (!parts.empty()) {
        QStringList headings;
        for (int c : parts) headings.push_back(layout_.headings.at(c));
        QString text = QStringLiteral("Из столбцов %1").arg(headings.join(u" + "));
        if (layout_.guess.name >= 0 &&
            std::find(parts.begin(), parts.end(), layout_.guess.name) == parts.end())
            text += QStringLiteral(" (иначе %1)").arg(layout_.headings.at(layout_.guess.name));
        nameColumnBox_->addItem(text, kNameParts);
    }
    // Both boxes offer every column, not just the guessed ones, so that the user can overrule the
    // guess. Texts count from 1 and data from 0: the first column shows as "1: …" and holds 0.
    for (QComboBox* box : {nameColumnBox_, phoneColumnBox_}) {
        box->addItem(QStringLiteral("(нет)"), kNoColumn);
        for (int c = 0; c < layout_.columnCount; ++c)
            box->addItem(QStringLiteral("%1: %2").arg(c + 1).arg(layout_.headings.at(c)), c);
    }
    // Name parts win over a single name column. Without parts, a guess of -1 equals kNoColumn and
    // so selects "(нет)".
    nameColumnBox_->setCurrentIndex(
        nameColumnBox_->findData(parts.empty() ? layout_.guess.name : kNameParts));
    // Several guessed columns select the item for all of them, one selects itself and none selects
    // "(нет)". With phones {4} the value looked up is 4.
    const int phoneChoice = phones.size() > 1 ? kAllPhoneColumns
                            : phones.empty()  ? kNoColumn
                                              : phones.front();
    phoneColumnBox_->setCurrentIndex(phoneColumnBox_->findData(phoneChoice));
}

Encoding ImportPreview::ChosenEncoding() const {
    return static_cast<Encoding>(encodingBox_->currentData().toInt());
}

// Turns the choosers' item data into columns for the reader. Needs the column choosers, so callers
// check first that they exist.
interchange::CsvColumns ImportPreview::ChosenColumns() const {
    interchange::CsvColumns columns;
    const int name = nameColumnBox_->currentData().toInt();
    // The guessed name column goes along with the parts. For a plain choice the data is passed on
    // as it is, -1 for "(нет)" included.
    if (name == kNameParts)
        columns = {layout_.guess.name, {}, layout_.guess.nameParts};
    else
        columns.name = name;
    // "(нет)" falls through both branches and leaves the phones empty. Choosing column 3 gives
    // {3}, even if the guess had found more.
    const int phone = phoneColumnBox_->currentData().toInt();
    if (phone == kAllPhoneColumns)
        columns.phones = layout_.guess.phones;
    else if (phone != kNoColumn)
        columns.phones = {phone};
    return columns;
}

bool ImportPreview::keepDuplicates() const {
    return keepDuplicatesBox_->isChecked();
}

// The read of a dialog that was given no first result. It works with the detected encoding and
// passes no columns, as the choosers don't exist yet.
void ImportPreview::ReadFirst() {
    const Encoding encoding = source_.detectedEncoding();
    if (source_.format() == interchange::Format::Csv) layout_ = source_.Layout(encoding);
    try {
        result_ = source_.Read(encoding);
        readable_ = true;
    } catch (const interchange::ImportError& error) {
        // A file that can't be read still opens the dialog, with no contacts, the reason shown and
        // the import button off, so that the user can try another encoding.
        result_ = {};
        readable_ = false;
        problem_ = error.message();
    }
    // Runs after a failure too, when the contact list is empty. The flags must always belong to
    // the current contacts, since ShowRows uses one index for both.
    there_ = db::AlreadyThere(existing_, result_.contacts);
}

// Everything is read into locals, and the members change only once the run has completed. An
// interrupted read therefore leaves the old contacts, flags and layout together, still matching
// what the dialog shows.
void ImportPreview::ReadAgain(bool newLayout) {
    const Encoding encoding = ChosenEncoding();
    const bool columnsChosen = nameColumnBox_ != nullptr;
    // With another encoding the columns are guessed again, as at first.
    const std::optional<interchange::CsvColumns> columns =
        columnsChosen && !newLayout ? std::optional(ChosenColumns()) : std::nullopt;
    interchange::CsvLayout layout;
    interchange::ImportResult result;
    std::vector<bool> there;
    QString problem;
    const bool read = RunWithProgress(
        this, QStringLiteral("Чтение файла «%1»…").arg(fileName_), [&](ProgressReport& report) {
            source_.SetProgress([&report](std::size_t done, std::size_t total) {
                // A total of 0 can't be divided by, so -1.0 is reported instead of a fraction; 50
                // of 200 gives 0.25.
                report.Step(total == 0 ? -1.0
                                       : static_cast<double>(done) / static_cast<double>(total));
            });
            // The callback holds a reference to `report`, which belongs to this run alone. The
            // guard removes it on every way out, an exception included, so that a later read can't
            // call into a dead object.
            const auto unset = qScopeGuard([this] { source_.SetProgress({}); });
            if (columnsChosen && newLayout) layout = source_.Layout(encoding);
            try {
                result = source_.Read(encoding, columns);
            } catch (const interchange::ImportError& error) {
                // An unreadable file is a completed run with a message, not an interrupted one. It
                // goes on to replace the old contacts with an empty list.
                result = {};
                problem = error.message();
            }
            there = db::AlreadyThere(existing_, result.contacts);
        });
    // The chooser already stands at the new choice while the members still hold the old read, so
    // it is put back to agree with them.
    if (!read) {
        RestoreChoices();
        return;
    }
    // The new layout has to be in place before the choosers are filled from it, and both before
    // Show, which looks up the chosen columns' headings in it.
    if (columnsChosen && newLayout) {
        layout_ = std::move(layout);
        FillColumnChoosers();
    }
    result_ = std::move(result);
    there_ = std::move(there);
    problem_ = problem;
    readable_ = problem.isEmpty();
    Show();
    RememberChoices();
}

// Called when the choosers and the data shown agree. It keeps positions in the lists, which stay
// valid because the column lists are refilled only by a completed read, and that is followed by
// another call.
void ImportPreview::RememberChoices() {
    shownEncoding_ = encodingBox_->currentIndex();
    if (!nameColumnBox_) return;
    shownName_ = nameColumnBox_->currentIndex();
    shownPhone_ = phoneColumnBox_->currentIndex();
}

void ImportPreview::RestoreChoices() {
    // Without the blockers, setting an index back would itself count as a new choice and start
    // another read.
    const QSignalBlocker blockEncoding(encodingBox_);
    encodingBox_->setCurrentIndex(shownEncoding_);
    if (!nameColumnBox_) return;
    const QSignalBlocker blockName(nameColumnBox_);
    const QSignalBlocker blockPhone(phoneColumnBox_);
    nameColumnBox_->setCurrentIndex(shownName_);
    phoneColumnBox_->setCurrentIndex(shownPhone_);
}

void ImportPreview::Show() {
    problemLabel_->setText(problem_);
    problemLabel_->setVisible(!problem_.isEmpty());
    // Of 120 contacts with 20 already in the database, 100 are added, or all 120 when the box is
    // checked. The number of duplicates is shown either way.
    const auto duplicates =
        static_cast<std::size_t>(std::count(there_.begin(), there_.end(), true));
    const std::size_t added = keepDuplicates() ? there_.size() : there_.size() - duplicates;

    countLabel_->setText(QStringLiteral("Будет добавлено: ") + Contacts(added));
    skippedLabel_->setText(
        QStringLiteral("Пропущено строк без названия и номера: %1").arg(result_.skipped));
    replacedLabel_->setText(
        QStringLiteral("Символов, которых нет в Windows-1251, заменено на «?»: %1")
            .arg(result_.replaced));
    duplicatesLabel_->setText(QStringLiteral("Уже есть в базе: ") + Contacts(duplicates) +
                              (keepDuplicates() ? QStringLiteral(" (будут добавлены ещё раз)")
                                                : QStringLiteral(" (пропускаются)")));
    // Gets the count from above, so that the table has no more rows than there are contacts to
    // fill them.
    ShowRows(added);
    if (columnsLabel_) columnsLabel_->setText(ColumnsTaken());
    // Off after a failed read and also when nothing would be added, for instance when each contact
    // is a duplicate and the box is unchecked.
    importButton_->setEnabled(readable_ && added > 0);
}

// The columns the contacts are made of, by their headings, and the columns
// of numbers left out (a fax, say), so that nothing is taken unseen.
QString ImportPreview::ColumnsTaken() const {
    // Asks the choosers rather than the guess, so the text follows what the user picked. Called
    // only where there are column choosers.
    const interchange::CsvColumns chosen = ChosenColumns();
    const auto quoted = [this](int c) {
        return QStringLiteral("«%1»").arg(layout_.headings.at(c));
    };
    QStringList name;
    for (int c : chosen.nameParts) name.push_back(quoted(c));
    // A single name column is named only when there are no parts; next to parts it is left out of
    // this text.
    if (name.isEmpty() && chosen.name >= 0) name.push_back(quoted(chosen.name));
    QStringList phones;
    for (int c : chosen.phones) phones.push_back(quoted(c));
    // Both values go into one arg call, which replaces the markers in a single pass. With two
    // calls, a heading that contains "%2" would be taken for a marker.
    QString text =
        QStringLiteral("Взяты столбцы: название — %1; телефоны — %2.")
            .arg(name.isEmpty() ? QStringLiteral("нет") : name.join(QStringLiteral(" + ")),
                 phones.isEmpty() ? QStringLiteral("нет") : phones.join(QStringLiteral(", ")));
    QStringList left;
    // A column of numbers counts as left out only if it serves neither as phone nor as name. With
    // phone columns {2, 3, 4}, phones {2, 3} and name 0, only column 4 is listed.
    for (int c : layout_.phoneColumns)
        if (std::find(chosen.phones.begin(), chosen.phones.end(), c) == chosen.phones.end() &&
            c != chosen.name &&
            std::find(chosen.nameParts.begin(), chosen.nameParts.end(), c) ==
                chosen.nameParts.end())
            left.push_back(quoted(c));
    if (!left.isEmpty())
        text += QStringLiteral(" Не взяты столбцы с номерами: %1.")
                    .arg(left.join(QStringLiteral(", ")));
    return text;
}

// The first of the contacts that will be added, in the file's order.
void ImportPreview::ShowRows(std::size_t added) {
    // The minimum is taken before the cast, so that a very large count can't overflow an int.
    const int shown = static_cast<int>(std::min<std::size_t>(added, kPreviewRows));
    // A lower count drops the surplus rows of the previous read. In the rows that stay, setItem
    // deletes the old item and takes ownership of the new one.
    table_->setRowCount(shown);
    int r = 0;
    for (std::size_t i = 0; i < result_.contacts.size() && r < shown; ++i) {
        // Skips by the same rule that Show counts by, so the loop finds a contact for each row and
        // leaves none blank. The row number r advances only for contacts shown, while i runs
        // through the whole file's list.
        if (there_[i] && !keepDuplicates()) continue;
        table_->setItem(r, 0, new QTableWidgetItem(FromCp1251Start(result_.contacts.name(i))));
        table_->setItem(r, 1, new QTableWidgetItem(FromCp1251Start(result_.contacts.phone(i))));
        ++r;
    }
}

}  // namespace ui
