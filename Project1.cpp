// The program entry: creates the main window (which lists the database as
// it is made), then the About, new-database and Help windows hidden, shows
// the main window and runs until it closes.
#include <QApplication>

#include "database/file_platform.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/application_setup.h"

int main(int argc, char** argv) {
    // A file size limit fails the write, which is reported, instead of
    // ending the program half-way through it.
    db::platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    ui::SetUpApplication();
    // Lets the desktop match the window to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(PHONEBOOK_APP_ID));

    // The main window is made first; any error of its start-up has been
    // shown by the time the constructor returns, and start-up goes on.
    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    form1.SetSecondaryWindows(&form2, &form3, &form4);

    form1.show();
    return QApplication::exec();
}
