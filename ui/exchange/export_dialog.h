// The choices of an export: the format with its encoding, and whether the
// whole database goes out or only the search result the table shows.
#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QRadioButton;

namespace ui {

enum class ExportFormat { CsvUtf8, CsvWindows1251, Xlsx, VCard, Pdf };

// The file name extension of the format, without the dot.
QString SuffixOf(ExportFormat format);

class ExportDialog : public QDialog {
    Q_OBJECT

public:
    // `resultCount`: the contacts of the search result shown, nothing when
    // the table shows the whole database (or nothing at all).
    ExportDialog(std::size_t databaseCount, std::optional<std::size_t> resultCount,
                 QWidget* parent);

    ExportFormat format() const;
    bool onlyResult() const;

private:
    // The steps of the constructor, in the order they run.
    QFormLayout* BuildFormatRow();
    QGroupBox* BuildScopeGroup(std::size_t databaseCount, std::optional<std::size_t> resultCount);
    QDialogButtonBox* BuildButtons();

    QComboBox* formatBox_;
    QRadioButton* wholeButton_;
    QRadioButton* resultButton_;
};

}  // namespace ui
