// One row of the contact table changed in place: a line edit over its name
// cell, over its phone cell, or over both, for editing a listed contact or
// typing a new one into the empty row after the listing.
//
// Enter is reported and the owner decides: it saves and closes, or keeps
// the edit open when saving failed. Escape closes, and so does the focus
// going to another control of the window or the table being written
// anew (a listing, a search); both are reported as a cancel. The window
// losing the focus to another window (an error box, another program)
// leaves the edit open.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

class CellEditor;
class StringGrid;

class RowEditor : public QObject {
    Q_OBJECT

public:
    enum class Mode {
        Edit,  // a listed contact
        Add,   // a new contact in the row after the listing
    };

    explicit RowEditor(StringGrid* grid);
    ~RowEditor() override;

    // Opens an edit on `row` with the focus in `column` (1 the name, 2 the
    // phone), whose editor starts with all of its text selected. For an
    // edit, `name` and `phone` are the row's texts; the phone cell gets its
    // editor when Tab goes there. For an addition both editors show at
    // once, and a row past the table's last one is added for the time of
    // the edit. An edit still open is closed first.
    void Open(Mode mode, int row, int column, const QString& name, const QString& phone);
    // Takes the editors away, gives the table back its rows and, when the
    // focus was in an editor, the focus.
    void Close();

    bool IsOpen() const { return open_; }
    Mode mode() const { return mode_; }
    int row() const { return row_; }
    // The column whose editor has, or last had, the focus.
    int column() const { return column_; }
    // The texts as they stand; a cell without an editor keeps its own.
    QString Name() const;
    QString Phone() const;
    bool Changed() const { return Name() != openedName_ || Phone() != openedPhone_; }

signals:
    void Accepted();
    void Cancelled();

private:
    CellEditor* EditorOf(int column) const;
    void ShowEditor(int column, const QString& text);
    void Focus(int column);
    void Cancel();
    void TableWritten();
    void FocusMoved(QWidget* now);
    bool IsEditor(const QWidget* widget) const;

    StringGrid* grid_;
    bool open_ = false;
    Mode mode_ = Mode::Edit;
    int row_ = 0;
    int column_ = 1;
    QString openedName_;
    QString openedPhone_;
    // The row count before an addition grew the table; 0 when it did not.
    int rowsBefore_ = 0;
    // The table's changes that the edit makes itself.
    bool changingTable_ = false;
    // Name and phone; the table deletes an editor whose row goes away.
    QPointer<CellEditor> editors_[2];
};

}  // namespace ui
