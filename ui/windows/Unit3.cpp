/*
 * Asks for a file name and a folder, joins them into a path and creates an empty database there.
 * The constructor only builds the form; the work happens on Ok, in a fixed order: confirm
 * replacing a file, create, remember the path, hide, announce. A refusal or a failure stops that
 * chain, leaving the window open with the typed text.
 */
#include "ui/windows/Unit3.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <string>

#include "database/platform/io_error.h"
#include "database/store/database_io.h"
#include "settings/database_path_setting.h"
#include "settings/file_name_bytes.h"
#include "ui/common/dialogs.h"
#include "ui/common/error_report.h"
#include "ui/common/window_parts.h"

namespace {

#ifdef _WIN32
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif

}  // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    ui::SetUpSecondaryWindow(this, "Form3",
                             QStringLiteral("Создание новой базы для телефонного справочника"),
                             QSize(536, 270), QPoint(192, 115));

    const QFont boxFont = ui::PixelFont("Times New Roman", 19);

    Label1 = ui::MakeTextLabel(this, "Label1", QStringLiteral("Введите имя файла новой базы"),
                               boxFont, 24, 48);

    Edit1 = ui::MakeEdit(this, "Edit1", QString(), boxFont, QRect(296, 40, 217, 29),
                         QStringLiteral("Имя файла новой базы"));

    Label2 = ui::MakeTextLabel(
        this, "Label2", QStringLiteral("Введите путь и каталог для новой базы или нажмите обзор"),
        boxFont, 24, 104);

    Edit2 = ui::MakeEdit(this, "Edit2", QString(), boxFont, QRect(24, 136, 393, 29),
                         QStringLiteral("Каталог новой базы"));

    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);

    Button1 = ui::MakePushButton(this, "Button1", QStringLiteral("Обзор"), 432, 136);
    Button2 = ui::MakePushButton(this, "Button2", QStringLiteral("Ok"), 32, 192);
    Button3 = ui::MakePushButton(this, "Button3", QStringLiteral("Отмена"), 416, 192);

    // Each call puts its second widget right after its first, so the pairs form one chain and a
    // new widget has to be linked in at its place.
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
    if (folder) Edit2->setText(*folder);
}

// With the folder D:\Base and the name phones, Windows gets D:\Base\phones.dat; elsewhere
// /home/base and phones give /home/base/phones.dat. The joined text is kept for showing and
// announcing, the bytes in path for the file and the setting.
void TForm3::Button2Click() {
    // Joined as typed, so the user sees the path that is created; stored in
    // the system's form (backslashes on Windows).
    const QString joined =
        Edit2->text() + QLatin1Char(kFolderSeparator) + Edit1->text() + QStringLiteral(".dat");
    const std::string path = settings::SystemFileNameBytes(joined);

    // Creating empties a file that is already there; that is a database the
    // user may still want.
    const QFileInfo existing(joined);
    // A folder of that name holds no database to empty, so it raises no question and the attempt
    // goes on.
    if (existing.exists() && !existing.isDir()) {
        // No is the default button, so a hasty Enter keeps the existing file.
        const QMessageBox::StandardButton answer = ui::Dialogs::Ask(
            this, windowTitle(), QStringLiteral("Файл уже существует. Заменить его пустой базой?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }

    const bool done = ui::RunReportingErrors(
        this,
        [&path] {
            // Creation comes first: if it throws, the setting is not written and does not point
            // the next start at a database that was not made.
            db::CreateEmptyDatabase(path);
            settings::WriteDatabasePath(path);
        },
        [&joined] {
            return ui::FileSubject{ui::FileSubject::Role::NewDatabase, joined};
        });
    if (!done) return;
    // Hidden before the signal goes out, because directly connected slots run inside the emit and
    // should find the window already gone.
    close();
    emit DatabaseCreated(joined);
}
