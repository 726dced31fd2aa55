// The About window.
// Created hidden at start-up and kept until the end; closing it only hides
// it, so what was typed into it is there at the next showing.
#pragma once

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
};
