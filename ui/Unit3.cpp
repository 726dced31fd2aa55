/*
 * Builds the window that creates a new, empty database file and handles its buttons. The name box
 * and the folder box supply the two halves of the path, and the browse button only fills the
 * folder box. Ok joins them, asks before replacing a file, creates the database and then stores
 * its path in the settings. A failure shows an error box and leaves the window open with its text.
 * Nothing here binds the new database to the running main window.
 */
#include "ui/Unit3.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <string>

#include "database/database_io.h"
#include "database/io_error.h"
#include "settings/database_path_setting.h"
#include "ui/dialogs.h"

namespace {

// The window's outer size less the frame: 4 px left, right and bottom and the
// caption on top.
constexpr int kClientWidth = 536 - 8;
// 238 px high and 528 px wide inside the frame; the controls have fixed places, so they must end
// within that: the lower buttons end at 192 + 25 = 217, Edit1 at 296 + 217 = 513.
constexpr int kClientHeight = 270 - 32;

#ifdef _WIN32
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif

QFont PixelFont(const char* family, int pixelHeight) {
    QFont font(QString::fromLatin1(family));
    // Sized in pixels, not points, so the text keeps its proportion to the fixed pixel geometry
    // below.
    font.setPixelSize(pixelHeight);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in a box presses nothing.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(left, top, 75, 25);
    return button;
}

}  // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3"));
    // The program ends with the main window, not with this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Создание новой базы для телефонного справочника"));
    resize(kClientWidth, kClientHeight);
    move(192, 115);
    setFont(PixelFont("MS Sans Serif", 11));

    const QFont boxFont = PixelFont("Times New Roman", 19);

    Label1 = new QLabel(QStringLiteral("Введите имя файла новой базы"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(boxFont);
    Label1->move(24, 48);
    // No layout manages this window, so the label must be given the size of its text here, after
    // its font is set.
    Label1->adjustSize();

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(boxFont);
    Edit1->setGeometry(296, 40, 217, 29);
    Edit1->setAccessibleName(QStringLiteral("Имя файла новой базы"));

    Label2 =
        new QLabel(QStringLiteral("Введите путь и каталог для новой базы или нажмите обзор"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(boxFont);
    Label2->move(24, 104);
    Label2->adjustSize();

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFont(boxFont);
    Edit2->setGeometry(24, 136, 393, 29);
    Edit2->setAccessibleName(QStringLiteral("Каталог новой базы"));

    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);

    Button1 = MakeButton(this, "Button1", QStringLiteral("Обзор"), 432, 136);
    Button2 = MakeButton(this, "Button2", QStringLiteral("Ok"), 32, 192);
    Button3 = MakeButton(this, "Button3", QStringLiteral("Отмена"), 416, 192);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    // Cancelling is closing: nothing is created or remembered.
    connect(Button3, &QPushButton::clicked, this, &QWidget::close);
}

void TForm3::Button1Click() {
    const std::optional<QString> folder =
        ui::Dialogs::ExistingDirectory(this, QStringLiteral("Выберите каталог"));
    // A cancelled dialog gives no value, and the folder already typed stays.
    if (folder) Edit2->setText(*folder);
}

// The extension is always appended: on Windows, folder "D:\Base" and name "phones" give
// "D:\Base\phones.dat".
void TForm3::Button2Click() {
    // Joined exactly as typed: the user sees the path that is created.
    const QString joined =
        Edit2->text() + QLatin1Char(kFolderSeparator) + Edit1->text() + QStringLiteral(".dat");
    const std::string path = QFile::encodeName(joined).toStdString();

    // Creating empties a file that is already there; that is a database the
    // user may still want.
    const QFileInfo existing(joined);
    // Only a file leads to the question; a directory of that name goes straight on to the creation
    // attempt.
    if (existing.exists() && !existing.isDir()) {
        const QMessageBox::StandardButton answer = ui::Dialogs::Ask(
            this, windowTitle(), QStringLiteral("Файл уже существует. Заменить его пустой базой?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }

    try {
        // Creation comes first, so when it throws, the path remembered before is left as it was.
        // When only the settings write throws, the new file already exists.
        db::CreateEmptyDatabase(path);
        settings::WriteDatabasePath(path);
    } catch (const db::IoError& error) {
        ui::Dialogs::ShowError(this, QString::fromStdString(db::ErrorBoxText(error.what())));
        return;
    } catch (const settings::SettingsError& error) {
        ui::Dialogs::ShowError(this, QString::fromStdString(db::ErrorBoxText(error.what())));
        return;
    }
    // Reached only after both steps succeed. Closing hides the window without deleting it, so both
    // boxes keep their text for the next showing.
    close();
}
