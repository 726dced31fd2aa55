#include "ui/windows/Unit4.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <algorithm>

#include "ui/common/window_parts.h"
#include "ui/windows/help_guide.h"

namespace {

// The guide below the two lines and the button.
constexpr int kGuideLeft = 16;
constexpr int kGuideTop = 136;

}  // namespace

TForm4::TForm4(QWidget* parent) : QWidget(parent) {
    // Wider and taller than the two lines need: the guide stands below them.
    ui::SetUpSecondaryWindow(this, "Form4", QStringLiteral("Помощь"), QSize(628, 500),
                             QPoint(328, 260));

    const QFont textFont = ui::PixelFont("MS Sans Serif", 13);
    Label1 = ui::MakeTextLabel(this, "Label1",
                               QStringLiteral("По вопросам пишите на E-mail: help@example.org"),
                               textFont, 24, 24);
    Label2 = ui::MakeTextLabel(this, "Label2", QStringLiteral("или стучите в icq:000000000"),
                               textFont, 88, 56);

    // Cyrillic О and К, unlike the Latin "Ok" of the About window.
    Button1 = ui::MakePushButton(this, "Button1", QStringLiteral("\u041E\u041A"), 136, 96);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);

    // Read-only rich text that scrolls, is read by screen readers and
    // takes the keyboard; it grows with the window.
    Guide = new QTextBrowser(this);
    Guide->setObjectName(QStringLiteral("Guide"));
    Guide->setAccessibleName(QStringLiteral("Как работать со справочником"));
    Guide->setFont(textFont);
    Guide->setOpenLinks(false);
    Guide->setHtml(ui::HelpGuideHtml());
    Guide->setGeometry(kGuideLeft, kGuideTop, width() - 2 * kGuideLeft,
                       height() - kGuideTop - kGuideLeft);
    setTabOrder(Button1, Guide);
}

void TForm4::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Guide != nullptr)
        Guide->resize(std::max(0, width() - 2 * kGuideLeft),
                      std::max(0, height() - kGuideTop - kGuideLeft));
}

void TForm4::Button1Click() {
    close();
}
