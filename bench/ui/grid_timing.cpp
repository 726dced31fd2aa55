// Timing of the contact table at the sizes a user waits for: a listing of a
// million rows the way the main window does it, relisting over it, a short
// listing after it, and a jump to the end. Prints the figures; not a test.
//
//   QT_QPA_PLATFORM=offscreen ui_grid_timing [rows]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/table/string_grid.h"

namespace {

struct Contact {
    std::string name;
    std::string phone;
};

// Names as long as real ones (heap-allocated strings), in Windows-1251.
std::vector<Contact> MakeContacts(int count) {
    std::vector<Contact> contacts;
    contacts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        contacts.push_back({"\xCE\xF0\xE3\xE0\xED\xE8\xE7\xE0\xF6\xE8\xFF \xB9" +
                                std::to_string(i) +
                                ", \xEE\xF2\xE4\xE5\xEB \xEA\xE0\xE4\xF0\xEE\xE2",
                            "8-800-" + std::to_string(1000000 + i)});
    }
    return contacts;
}

void List(ui::StringGrid& grid, const std::vector<Contact>& contacts) {
    grid.ClearListedRows();
    grid.BeginUpdate();
    const int count = static_cast<int>(contacts.size());
    grid.SetRowCount(std::max(count + 1, 15));
    for (int row = 1; row <= count; ++row) {
        const Contact& c = contacts[static_cast<std::size_t>(row - 1)];
        grid.SetListedRow(row, c.name, c.phone);
    }
    grid.EndUpdate();
}

template <typename F>
double Milliseconds(F&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();  // includes the repaint
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::vector<Contact> many = MakeContacts(rows);
    const std::vector<Contact> few(many.begin(), many.begin() + std::min(rows, 20));

    ui::StringGrid grid;
    grid.resize(889, 378);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid)) return 1;

    std::printf("rows: %d\n", rows);
    std::printf("first listing:           %8.1f ms\n", Milliseconds([&] { List(grid, many); }));
    std::printf("listing over a listing:  %8.1f ms\n", Milliseconds([&] { List(grid, many); }));
    std::printf("jump to the last row:    %8.1f ms\n", Milliseconds([&] {
                    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
                }));
    std::printf("20 rows after it:        %8.1f ms\n", Milliseconds([&] { List(grid, few); }));
    std::printf("listing after 20 rows:   %8.1f ms\n", Milliseconds([&] { List(grid, many); }));
    std::printf("clearing the listing:    %8.1f ms\n",
                Milliseconds([&] { grid.ClearListedRows(); }));
    return 0;
}
