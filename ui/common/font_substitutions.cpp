#include "ui/common/font_substitutions.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace ui {
namespace {

struct Substitution {
    const char* family;
    const char* standIns;  // comma-separated, best first
};

// Liberation is metric-compatible with Arial and Times New Roman; MS Sans
// Serif is close to Arial in width; P052 is URW's Palatino.
constexpr Substitution kSubstitutions[] = {
    {"MS Sans Serif", "Liberation Sans,Arial,DejaVu Sans"},
    {"Arial Unicode MS", "Liberation Sans,Arial,DejaVu Sans"},
    // The vertical-writing form of the family; the boxes show ordinary
    // horizontal text in it.
    {"@Arial Unicode MS", "Liberation Sans,Arial,DejaVu Sans"},
    {"Times New Roman", "Liberation Serif,DejaVu Serif"},
    // The names Windows gives the menus' and message boxes' font: no font
    // of its own, only a name the system maps to Tahoma (Wine does the
    // same in its registry). Qt does not follow the mapping and, finding no
    // such family, falls back to a serif one; the stand-ins keep them in
    // the window's sans-serif family.
    {"MS Shell Dlg", "Tahoma,Liberation Sans,Arial,DejaVu Sans"},
    {"MS Shell Dlg 2", "Tahoma,Liberation Sans,Arial,DejaVu Sans"},
    {"Palatino Linotype", "P052,TeX Gyre Pagella,URW Palladio L,DejaVu Serif"},
};

}  // namespace

void RegisterFontSubstitutions() {
    const QStringList installed = QFontDatabase::families();
    for (const Substitution& s : kSubstitutions) {
        const QString family = QString::fromLatin1(s.family);
        if (installed.contains(family, Qt::CaseInsensitive)) continue;
        QFont::insertSubstitutions(family, QString::fromLatin1(s.standIns).split(QLatin1Char(',')));
    }
}

}  // namespace ui
