// Shows the main window on the remembered database, then chooses the menu
// entries named on the command line (N4, N12, N13, ...) or opens the
// table's pop-up menu from the keyboard ("popup"), so that what they show
// can be looked at on a display or photographed under a virtual one. Quits
// after the given number of milliseconds (--quit-after=N) or when closed.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "ui/Unit1.h"
#include "ui/application_setup.h"
#include "ui/program_windows.h"
#include "ui/string_grid.h"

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

    QTimer::singleShot(500, &form1, [&] {
        for (const QString& command : commands) {
            if (command == QLatin1String("popup")) {
                auto* grid = form1.findChild<ui::StringGrid*>(QStringLiteral("StringGrid1"));
                grid->setFocus();
                // Two rows down, as a user moves there, then the Menu key.
                for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Menu}) {
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QApplication::sendEvent(grid, &press);
                }
            } else if (auto* action = form1.findChild<QAction*>(command)) {
                action->trigger();
            }
        }
    });
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
