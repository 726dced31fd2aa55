// The new-database window: creates an empty database file in a chosen folder and
// remembers its path for the next start; the running program keeps its database.
// Created hidden at start-up and kept until the end; closing it only hides
// it, so what was typed into it is there at the next showing.
#pragma once

#include <QWidget>

class TForm3 : public QWidget {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);
};
