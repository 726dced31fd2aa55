/*
 * Builds the modal dialog that asks for an export's format and scope, and turns a format into its
 * file name extension. The constructor runs the build steps in order and stacks their results in
 * one vertical layout. The dialog exports nothing itself: once it is accepted, the caller reads
 * format() and onlyResult(), which look straight at the combo box and the radio buttons, so no
 * copy of the choices has to be kept in step.
 */
#include "ui/exchange/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui {

// Both CSV encodings share one extension, so the suffix alone doesn't tell which of them was
// chosen. The switch has no default label, which lets a compiler warn when a new enumerator is not
// handled.
QString SuffixOf(ExportFormat format) {
    switch (format) {
        case ExportFormat::CsvUtf8:
        case ExportFormat::CsvWindows1251:
            return QStringLiteral("csv");
        case ExportFormat::Xlsx:
            return QStringLiteral("xlsx");
        case ExportFormat::VCard:
            return QStringLiteral("vcf");
        case ExportFormat::Pdf:
            return QStringLiteral("pdf");
    }
    // Reached only with a value outside the enumeration; the result is then a null string.
    return {};
}

ExportDialog::ExportDialog(std::size_t databaseCount, std::optional<std::size_t> resultCount,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(QStringLiteral("Экспорт контактов"));
    setModal(true);

    // Tab walks the controls in the order they are made: the steps keep it.
    QFormLayout* form = BuildFormatRow();
    QGroupBox* scope = BuildScopeGroup(databaseCount, resultCount);
    QDialogButtonBox* buttons = BuildButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(scope);
    layout->addWidget(buttons);
}

// The formats with their encodings, each item holding its ExportFormat; the
// Excel workbook only in a build that can write one.
QFormLayout* ExportDialog::BuildFormatRow() {
    formatBox_ = new QComboBox(this);
    formatBox_->setObjectName(QStringLiteral("FormatBox"));
    formatBox_->setAccessibleName(QStringLiteral("Формат и кодировка файла"));
    formatBox_->addItem(QStringLiteral("CSV, UTF-8, через запятую"),
                        static_cast<int>(ExportFormat::CsvUtf8));
    formatBox_->addItem(QStringLiteral("CSV, Windows-1251, через точку с запятой (Excel)"),
                        static_cast<int>(ExportFormat::CsvWindows1251));
#if PHONEBOOK_XLSX
    formatBox_->addItem(QStringLiteral("Книга Excel (*.xlsx)"),
                        static_cast<int>(ExportFormat::Xlsx));
#endif
    formatBox_->addItem(QStringLiteral("vCard 3.0, UTF-8 (телефоны, почтовые программы)"),
                        static_cast<int>(ExportFormat::VCard));
    formatBox_->addItem(QStringLiteral("PDF, список для печати"),
                        static_cast<int>(ExportFormat::Pdf));
    auto* formatLabel = new QLabel(QStringLiteral("&Формат:"), this);
    // The buddy makes the mnemonic in the label, Alt+Ф, move the focus to the combo box.
    formatLabel->setBuddy(formatBox_);
    auto* form = new QFormLayout;
    form->addRow(formatLabel, formatBox_);
    return form;
}

// The whole database or the search result, each with its count; the result
// is there to choose only while the table shows one.
QGroupBox* ExportDialog::BuildScopeGroup(std::size_t databaseCount,
                                         std::optional<std::size_t> resultCount) {
    auto* scope = new QGroupBox(QStringLiteral("Что экспортировать"), this);
    scope->setObjectName(QStringLiteral("ScopeGroup"));
    // Both radio buttons are children of the group box, and Qt makes radio buttons of one parent
    // exclusive, so checking one clears the other.
    wholeButton_ = new QRadioButton(
        QStringLiteral("Весь справочник (%1 контакта(ов))").arg(databaseCount), scope);
    wholeButton_->setObjectName(QStringLiteral("WholeButton"));
    wholeButton_->setAccessibleName(QStringLiteral("Весь справочник"));
    resultButton_ = new QRadioButton(
        resultCount ? QStringLiteral("Только результат поиска (%1 контакта(ов))").arg(*resultCount)
                    : QStringLiteral("Только результат поиска (поиск не выполнен)"),
        scope);
    resultButton_->setObjectName(QStringLiteral("ResultButton"));
    resultButton_->setAccessibleName(QStringLiteral("Только результат поиска"));
    // Presence counts here, not size: a search that found 0 contacts still leaves the button
    // enabled, while an absent count disables it.
    resultButton_->setEnabled(resultCount.has_value());
    wholeButton_->setChecked(true);
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(wholeButton_);
    scopeLayout->addWidget(resultButton_);
    return scope;
}

QDialogButtonBox* ExportDialog::BuildButtons() {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save =
        buttons->addButton(QStringLiteral("Сохранить…"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveButton"));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // The roles given to the buttons decide which of these signals a click sends.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

ExportFormat ExportDialog::format() const {
    // Goes by the item's data, not its position: without the Excel item vCard stands at index 2,
    // yet its enumerator has the value 3.
    return static_cast<ExportFormat>(formatBox_->currentData().toInt());
}

// The user can't check a disabled button, so true implies that a result count was given to the
// constructor.
bool ExportDialog::onlyResult() const {
    return resultButton_->isChecked();
}

}  // namespace ui
