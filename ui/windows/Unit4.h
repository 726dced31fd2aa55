// The Help window: where to write with questions, and below that a short
// guide to the program.
// Created hidden at start-up and kept until the end; closing it only hides
// it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

class TForm4 : public QWidget {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);

    // "ОК": hides this window.
    void Button1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QTextBrowser* Guide = nullptr;
};
