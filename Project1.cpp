// The program entry: creates the main window (which lists the database as
// it is made), then the About, new-database and Help windows hidden, shows
// the main window and runs until it closes.
#include <QApplication>

#include "database/file_platform.h"
#include "ui/application_setup.h"
#include "ui/program_windows.h"

int main(int argc, char** argv) {
    // A file size limit fails the write, which is reported, instead of
    // ending the program half-way through it.
    db::platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    ui::SetUpApplication();
    // Lets the desktop match the window to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(PHONEBOOK_APP_ID));

    ui::ProgramWindows windows;
    windows.form1.show();
    windows.OpenArguments(QApplication::arguments());
    return QApplication::exec();
}
