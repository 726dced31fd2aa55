// The program's four windows, made as the program makes them: the main
// window first, then the About, new-database and Help windows hidden,
// handed to it. Shared by the program and the harnesses that run it.
#pragma once

#include <QStringList>

#include "ui/common/error_report.h"
#include "ui/main_window/Unit1.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"

namespace ui {

struct ProgramWindows {
    ProgramWindows() { form1.SetSecondaryWindows(&form2, &form3, &form4); }

    // The program's arguments: "Project1 FILE", as a file manager's "Open
    // with" starts it, opens FILE as "Открыть" does; a failure is shown in
    // the error box and the program goes on with the database it had.
    void OpenArguments(const QStringList& arguments) {
        if (arguments.size() > 1)
            RunReportingErrors(&form1, [&] { form1.OpenDatabase(arguments.at(1)); });
    }

    // The main window lists the database as it is made; any error of its
    // start-up has been shown by the time it exists, and start-up goes on.
    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
};

}  // namespace ui
