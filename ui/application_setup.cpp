#include "ui/application_setup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "ui/common/app_icon.h"
#include "ui/common/font_substitutions.h"
#include "ui/common/sharing_wait_cursor.h"
#include "ui/table/table_popup.h"

namespace ui {

void SetUpApplication() {
    // Before assistive technology first asks for the application.
    InstallPopupAccessibility();

    // Lives as long as the application, which deletes it.
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QStringLiteral("qtbase_ru"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);

    RegisterFontSubstitutions();
    InstallSharingWaitCursor();
    QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace ui
