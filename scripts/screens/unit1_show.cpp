// Shows the main window on the remembered database, then chooses the menu
// entries named on the command line (N4, N12, N13, ...), opens the table's
// pop-up menu from the keyboard ("popup"), starts an edit of the third
// row's name and types into it ("edit"), types a search into
// the name search box ("search"), or makes a database "новая.dat" in the
// folder of the remembered one through "Создать" and its window ("create"),
// so that what they show can be looked at
// on a display or photographed under a virtual one. Quits after the given
// number of milliseconds (--quit-after=N) or when closed.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "settings/file_name_bytes.h"
#include "ui/application_setup.h"
#include "ui/main_window/Unit1.h"
#include "ui/program_windows.h"
#include "ui/table/string_grid.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::SetUpApplication();

    QStringList commands;
    int quitAfter = 0;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg.startsWith(QStringLiteral("--quit-after=")))
            quitAfter = arg.mid(13).toInt();
        else
            commands << arg;
    }

    ui::ProgramWindows windows;
    TForm1& form1 = windows.form1;
    form1.show();

    // Keys as a user presses them, to the widget that would have the
    // focus (under a bare X server the window may not have it); `text` is
    // what each types.
    const auto press = [](QWidget* to, Qt::Key key, const QString& text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &event);
    };
    const auto type = [&](QWidget* to, const QString& text) {
        for (const QChar ch : text) press(to, static_cast<Qt::Key>(ch.toUpper().unicode()), ch);
    };
    QTimer::singleShot(500, &form1, [&] {
        form1.activateWindow();
        auto* grid = form1.findChild<ui::StringGrid*>(QStringLiteral("StringGrid1"));
        for (const QString& command : commands) {
            if (command == QLatin1String("popup")) {
                grid->setFocus();
                // Two rows down, as a user moves there, then the Menu key.
                for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Menu})
                    press(grid, key);
            } else if (command == QLatin1String("edit")) {
                grid->setFocus();
                // "Редактировать" (F2) on the third row's name, then typing
                // at the end of its text.
                press(grid, Qt::Key_Down);
                press(grid, Qt::Key_Down);
                form1.findChild<QAction*>(QStringLiteral("N19"))->trigger();
                auto* editor = grid->findChild<QWidget*>(QStringLiteral("NameCellEditor"));
                press(editor, Qt::Key_End);
                type(editor, QStringLiteral(" №2"));
            } else if (command == QLatin1String("create")) {
                form1.findChild<QAction*>(QStringLiteral("N2"))->trigger();
                TForm3& form3 = windows.form3;
                const QString folder =
                    QFileInfo(settings::FileNameFromBytes(form1.DatabaseFile().path()))
                        .absolutePath();
                form3.findChild<QLineEdit*>(QStringLiteral("Edit1"))
                    ->setText(QStringLiteral("новая"));
                form3.findChild<QLineEdit*>(QStringLiteral("Edit2"))
                    ->setText(QDir::toNativeSeparators(folder));
                form3.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
            } else if (command == QLatin1String("search")) {
                auto* box = form1.findChild<QWidget*>(QStringLiteral("Edit5"));
                box->setFocus();
                type(box, QStringLiteral("ка"));
            } else if (auto* action = form1.findChild<QAction*>(command)) {
                action->trigger();
            }
        }
    });
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
