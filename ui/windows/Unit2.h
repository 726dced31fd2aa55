// The About window: a picture, the program's title and version, and the
// project's particulars.
// Created hidden at start-up and kept until the end; closing it only hides
// it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    // "Ok": hides this window.
    void Button1Click();

private:
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* Button1;
};
