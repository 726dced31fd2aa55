/*
 * Shows the facts about a database file as a form of captions and values. The constructor leaves
 * the values empty; ShowForm fills all of them from a path and a FileShape, and can be called
 * again whenever the file has changed. The private text methods turn counts and flags into Russian
 * phrases and read nothing but their arguments. Opening the folder and sorting are only signalled,
 * and the receiver does the work and refills the form.
 */
#include "ui/windows/database_info_window.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/common/window_parts.h"

namespace ui {
namespace {

// Digits are grouped the Russian way whatever the system's language: 1234567 reads as 1 234 567.
QString Number(std::uint64_t n) {
    return QLocale(QLocale::Russian).toString(static_cast<qulonglong>(n));
}

}  // namespace

// Qt::Window makes this a window of its own although it has a parent; the parent still deletes it.
DatabaseInfoWindow::DatabaseInfoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    SetUpSecondaryWindow(this, "DatabaseInfo", QStringLiteral("БД"), QSize(560, 262),
                         QPoint(300, 220));

    // Has no parent yet; the column layout takes it over below, and with it the placing of the
    // rows. Rows appear in the order they are added.
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setAccessibleName(QStringLiteral("Путь к файлу базы данных"));
    RemoveLengthLimit(Edit1);
    form->addRow(QStringLiteral("Файл:"), Edit1);
    Label1 = AddValue(form, "Label1", QStringLiteral("Размер:"));
    Label2 = AddValue(form, "Label2", QStringLiteral("Контактов:"));
    Label3 = AddValue(form, "Label3", QStringLiteral("Изменён:"));
    Label4 = AddValue(form, "Label4", QStringLiteral("Концы строк:"));
    Label5 = AddValue(form, "Label5", QStringLiteral("Байт 26 (Ctrl-Z):"));
    Label6 = AddValue(form, "Label6", QStringLiteral("Порядок записей:"));
    Label7 = AddValue(form, "Label7", QStringLiteral("Вид файла:"));

    Button1 = new QPushButton(QStringLiteral("Открыть папку"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Упорядочить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* button : {Button1, Button2, Button3}) button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addStretch(1);
    column->addLayout(buttons);

    // Signal joined to signal: the click is passed on as it is, and without a receiver the button
    // has no effect.
    connect(Button1, &QPushButton::clicked, this, &DatabaseInfoWindow::OpenFolderClicked);
    connect(Button2, &QPushButton::clicked, this, &DatabaseInfoWindow::SortClicked);
    connect(Button3, &QPushButton::clicked, this, &QWidget::close);
}

// Adds one row to the form and returns its value label, still empty, for ShowForm to fill. The
// caption must end in a colon or another single sign, since the last character is cut for the
// accessible name: "Размер:" is read as "Размер".
QLabel* DatabaseInfoWindow::AddValue(QFormLayout* form, const char* name, const QString& caption) {
    auto* value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Lets the longer phrases fold onto further lines instead of demanding a wider window.
    value->setWordWrap(true);
    // A screen reader reads the caption with the value.
    QString accessible = caption;
    accessible.chop(1);
    value->setAccessibleName(accessible);
    form->addRow(caption, value);
    return value;
}

void DatabaseInfoWindow::ShowForm(const QString& path, const db::FileShape& form) {
    Edit1->setText(path);
    // setText leaves the cursor at the end, which would scroll a long path to its tail; this shows
    // its beginning.
    Edit1->setCursorPosition(0);
    Label1->setText(SizeText(form.size));
    Label2->setText(Number(form.contacts));
    // Both parts become milliseconds, and the division drops anything finer: 5 seconds and
    // 250999999 nanoseconds give 5000 + 250 = 5250.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(form.modifiedSeconds * 1000 +
                                                              form.modifiedNanoseconds / 1000000);
    Label3->setText(modified.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    Label4->setText(LineEndsText(form));
    Label5->setText(EndMarkText(form));
    Label6->setText(OrderText(form));
    Label7->setText(WrittenText(form));
}

QString DatabaseInfoWindow::SizeText(std::uint64_t bytes) {
    return Number(bytes) + QStringLiteral(" байт");
}

// Lists only the kinds of line end that occur. With 1200 CR LF, 3 LF and an unended last line the
// text is "CR LF: 1 200, LF: 3; последняя строка без конца строки".
QString DatabaseInfoWindow::LineEndsText(const db::FileShape& form) {
    QStringList found;
    if (form.crLfEnds > 0) found << QStringLiteral("CR LF: %1").arg(Number(form.crLfEnds));
    if (form.lfEnds > 0) found << QStringLiteral("LF: %1").arg(Number(form.lfEnds));
    if (form.strayCrs > 0) {
        found << QStringLiteral("отдельных CR: %1").arg(Number(form.strayCrs));
    }
    // Returns before the note on the last line, so a file with no line ends at all reads just
    // "нет".
    if (found.isEmpty()) return QStringLiteral("нет");
    QString text = found.join(QStringLiteral(", "));
    if (form.lastLineUnended) text += QStringLiteral("; последняя строка без конца строки");
    return text;
}

QString DatabaseInfoWindow::EndMarkText(const db::FileShape& form) {
    if (form.endMarks == 0) return QStringLiteral("нет");
    QString text = QStringLiteral("есть: %1").arg(Number(form.endMarks));
    // Added only when the data stops at a mark; a count of marks alone does not say that anything
    // is left unread.
    if (form.dataEndsAtMark) text += QStringLiteral("; что за ним, не читается");
    return text;
}

QString DatabaseInfoWindow::OrderText(const db::FileShape& form) {
    QString text =
        form.outOfOrder == 0
            ? QStringLiteral("по именам")
            : QStringLiteral("не по именам, записей не на месте: %1").arg(Number(form.outOfOrder));
    // Independent of the order, so it can follow either phrase: a file sorted by name may still
    // lack its last phone line.
    if (form.lastPhoneMissing) text += QStringLiteral("; у последней записи нет строки телефона");
    return text;
}

QString DatabaseInfoWindow::WrittenText(const db::FileShape& form) {
    return form.written ? QStringLiteral("как пишет справочник")
                        : QStringLiteral("не как пишет справочник: первое изменение перепишет его");
}

}  // namespace ui
