// The window shown before an import writes anything: the first contacts as
// they will be added, how many there are, how many rows were skipped and
// characters replaced, how many are in the database already (left out
// unless the check box keeps them), and the choosers that put a wrongly
// guessed encoding or column right. Changing a chooser reads the file
// again, off the window thread behind the progress dialog; its "Отмена"
// puts the chooser back and leaves the preview as it was.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "database/format/contact_list.h"
#include "interchange/contact_conversion.h"
#include "interchange/import_source.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace ui {

class ImportPreview : public QDialog {
    Q_OBJECT

public:
    // Rows of the file shown in the table, at most.
    static constexpr int kPreviewRows = 20;

    // What the preview first shows, read beforehand (off the window
    // thread, behind a progress bar): the file in its detected encoding
    // with the guessed columns.
    struct FirstRead {
        interchange::CsvLayout layout;
        interchange::ImportResult result;
        // Of result.contacts, those the database holds already (see
        // db::AlreadyThere).
        std::vector<bool> there;
    };

    // `existing`: the database's contacts now, for the duplicates count.
    // Without `first` the preview reads the file itself.
    ImportPreview(interchange::ImportSource& source, const QString& fileName,
                  const db::ContactList& existing, QWidget* parent,
                  std::optional<FirstRead> first = std::nullopt);

    // Every contact of the file with the settings chosen, duplicates of
    // the database included: the addition leaves those out itself, under
    // its lock, unless keepDuplicates().
    const db::ContactList& contacts() const { return result_.contacts; }
    bool keepDuplicates() const;
    // Whether the file can be read with the settings chosen.
    bool readable() const { return readable_; }

private:
    // The steps of the constructor, in the order they run.
    void BuildFileLabel(const QString& fileName);
    void BuildEncodingBox();
    QFormLayout* BuildChoosersForm();
    void BuildPreviewTable();
    void BuildSummaryLabels();
    void BuildKeepDuplicatesBox();
    QDialogButtonBox* BuildButtons();
    void LayOut(QFormLayout* form, QDialogButtonBox* buttons);
    void ConnectChoices();

    void BuildColumnChoosers();
    void FillColumnChoosers();
    interchange::Encoding ChosenEncoding() const;
    interchange::CsvColumns ChosenColumns() const;
    // The file read without a progress dialog, for a preview given no
    // first read.
    void ReadFirst();
    // The file read again with the choices made, behind the progress
    // dialog; `newLayout` when the encoding changed, so that the columns
    // are guessed again. After "Отмена" the choosers go back to what the
    // preview shows.
    void ReadAgain(bool newLayout);
    void RememberChoices();
    void RestoreChoices();
    void Show();
    void ShowRows(std::size_t added);
    QString ColumnsTaken() const;

    interchange::ImportSource& source_;
    const db::ContactList& existing_;
    interchange::ImportResult result_;
    std::vector<bool> there_;
    interchange::CsvLayout layout_;
    bool readable_ = false;
    QString problem_;  // why the file cannot be read with the choices made
    QString fileName_;
    // The choosers' entries the preview shows.
    int shownEncoding_ = 0;
    int shownName_ = 0;
    int shownPhone_ = 0;

    QLabel* fileLabel_;
    QComboBox* encodingBox_;
    QComboBox* nameColumnBox_ = nullptr;
    QComboBox* phoneColumnBox_ = nullptr;
    QTableWidget* table_;
    QLabel* columnsLabel_ = nullptr;
    QLabel* countLabel_;
    QLabel* skippedLabel_;
    QLabel* replacedLabel_;
    QLabel* duplicatesLabel_;
    QCheckBox* keepDuplicatesBox_;
    QLabel* problemLabel_;
    QPushButton* importButton_;
};

}  // namespace ui
