// The Help window: where to write with questions.
// Created hidden at start-up and kept until the end; closing it only hides
// it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TForm4 : public QWidget {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);

    // "ОК": hides this window.
    void Button1Click();

private:
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
};
