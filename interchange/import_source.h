// A file chosen for import: which kind it is, in which encoding, and the
// contacts it gives with the settings the user has chosen in the preview.
//
// Kinds: a CSV table (the default), a vCard file (it starts with
// BEGIN:VCARD, or is named *.vcf / *.vcard), or a database of this program
// (*.dat), read by the database's own reader. A file that is not text is
// refused before anything else.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "interchange/contact_conversion.h"
#include "interchange/csv_columns.h"
#include "interchange/text_encoding.h"

namespace interchange {

enum class Format { Csv, VCard, Database };

QString FormatName(Format format);

class ImportSource {
public:
    // Looks at the file's name and bytes. Throws ImportError for a file
    // that is not text (a NUL byte, a run of control bytes, UTF-16).
    ImportSource(std::string bytes, const QString& fileName);

    Format format() const { return format_; }
    Encoding detectedEncoding() const { return detected_; }

    // CSV only: the separator, the records and the columns guessed in that
    // encoding.
    QChar separator(Encoding encoding) const;
    CsvLayout Layout(Encoding encoding) const;

    // The contacts, in the encoding given (a database's bytes are taken as
    // they are) and, for CSV, from the columns given or else the guessed
    // ones. Throws ImportError for bad input: a quote left open, a card not
    // closed, a CSV without a column to take names or numbers from.
    ImportResult Read(Encoding encoding, const std::optional<CsvColumns>& columns = {}) const;

    // Called now and then while Read goes through the file, with the bytes
    // read and the file's size (0 and 0 where the share is not known). It
    // may throw to stop the reading: for a progress bar and its "Отмена".
    using Progress = std::function<void(std::size_t done, std::size_t total)>;
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

private:
    CsvLayout SampleLayout(Encoding encoding) const;
    ImportResult ReadCsv(Encoding encoding, const std::optional<CsvColumns>& columns) const;

    void Report(std::size_t done) const {
        if (progress_) progress_(done, done == 0 ? 0 : bytes_.size());
    }

    std::string bytes_;
    Progress progress_;
    Format format_ = Format::Csv;
    Encoding detected_ = Encoding::Utf8;
};

}  // namespace interchange
