// The new-database window: creates an empty database file in a chosen folder and
// remembers its path for the next start; the running program keeps its database.
// Created hidden at start-up and kept until the end; closing it only hides
// it, so what was typed into it is there at the next showing.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm3 : public QWidget {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    // "Обзор": the chosen folder replaces the folder box; a cancelled choice
    // leaves it alone.
    void Button1Click();
    // "Ok": creates the file at folder + separator + name + ".dat", exactly as
    // typed, remembers that path and hides the window. A file already there is
    // emptied only after the user agrees. A failure is shown and the window
    // stays as it was.
    void Button2Click();

signals:
    // "Ok" made the database at `path` (as typed) and remembered it.
    void DatabaseCreated(const QString& path);

private:
    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
};
