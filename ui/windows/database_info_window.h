// The "БД" window: what the database in use is on the disk, whether it is
// in the form the program writes, and two actions on it: open its folder
// in the desktop's file manager, and rewrite it in that form. Modeless; the
// main window fills it each time it is chosen and does the actions.
#pragma once

#include <QWidget>

#include "database/store/file_shape.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class DatabaseInfoWindow : public QWidget {
    Q_OBJECT

public:
    explicit DatabaseInfoWindow(QWidget* parent = nullptr);

    // The file's path as the user reads it, and its form.
    void ShowForm(const QString& path, const db::FileShape& form);

    // The texts shown, for the facts that take words.
    static QString SizeText(std::uint64_t bytes);
    static QString LineEndsText(const db::FileShape& form);
    static QString EndMarkText(const db::FileShape& form);
    static QString OrderText(const db::FileShape& form);
    static QString WrittenText(const db::FileShape& form);

signals:
    void OpenFolderClicked();
    void SortClicked();

private:
    QLabel* AddValue(QFormLayout* form, const char* name, const QString& caption);

    QLineEdit* Edit1;  // the path: selectable, not editable
    QLabel* Label1;    // size
    QLabel* Label2;    // contacts
    QLabel* Label3;    // last change
    QLabel* Label4;    // line ends
    QLabel* Label5;    // byte 26
    QLabel* Label6;    // order
    QLabel* Label7;    // written form
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
};

}  // namespace ui
