// Shows the About (2), new-database (3) and Help (4) windows, the ones named
// on the command line or all three, at their own places, so they can be
// looked at on a display or photographed under a virtual one. Quits after
// the given number of milliseconds (--quit-after=N) or when closed.
#include <QApplication>
#include <QTimer>
#include <memory>
#include <vector>

#include "ui/application_setup.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::SetUpApplication();

    QStringList which;
    int quitAfter = 0;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg.startsWith(QStringLiteral("--quit-after=")))
            quitAfter = arg.mid(13).toInt();
        else
            which << arg;
    }
    if (which.isEmpty()) which = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};

    std::vector<std::unique_ptr<QWidget>> windows;
    for (const QString& number : which) {
        if (number == QLatin1String("2")) windows.push_back(std::make_unique<TForm2>());
        if (number == QLatin1String("3")) windows.push_back(std::make_unique<TForm3>());
        if (number == QLatin1String("4")) windows.push_back(std::make_unique<TForm4>());
    }
    for (auto& window : windows) {
        // The windows do not end the program by themselves.
        window->setAttribute(Qt::WA_QuitOnClose, true);
        window->show();
    }
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
