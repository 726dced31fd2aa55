// The Help window, and the two information windows side by side.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <memory>
#include <string>
#include <type_traits>

#include "ui/common/font_substitutions.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit4.h"

namespace {

// Takes a plain QWidget because both windows name their button "Button1". If it is not found, the
// failure names the form and null is returned.
QPushButton* ButtonOf(QWidget* form) {
    auto* button = form->findChild<QPushButton*>(QStringLiteral("Button1"));
    EXPECT_NE(button, nullptr) << form->objectName().toStdString();
    return button;
}

// Builds a new window for each test and leaves it hidden; the resizing test shows it itself.
class HelpWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::RegisterFontSubstitutions(); }

    void SetUp() override { form_ = std::make_unique<TForm4>(); }

    std::unique_ptr<TForm4> form_;
};

TEST_F(HelpWindow, CaptionPlaceTextsAndFonts) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Помощь"));
    EXPECT_EQ(form_->pos(), QPoint(328, 260));
    // Larger than the two lines need, for the guide below them.
    EXPECT_EQ(form_->size(), QSize(628 - 8, 500 - 32));
    EXPECT_FALSE(form_->testAttribute(Qt::WA_QuitOnClose));

    struct Text {
        const char* name;
        QPoint topLeft;
        // The beginning that has to match exactly; what follows it is checked by length here and
        // more closely after the loop.
        QString starts;
    };
    const Text texts[] = {
        {"Label1", {24, 24}, "По вопросам пишите на E-mail: "},
        {"Label2", {88, 56}, "или стучите в icq:"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        auto* label = form_->findChild<QLabel*>(QString::fromLatin1(t.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), t.topLeft);
        EXPECT_TRUE(label->text().startsWith(t.starts)) << label->text().toStdString();
        EXPECT_GT(label->text().size(), t.starts.size()) << "an address follows";
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_LE(label->geometry().right(), form_->width()) << "fits in the window";
        EXPECT_EQ(label->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(label->font().pixelSize(), 13);
        EXPECT_FALSE(label->font().bold());
    }
    // The addresses are placeholders under the reserved domain.
    const QString mail = form_->findChild<QLabel*>(QStringLiteral("Label1"))->text();
    EXPECT_TRUE(mail.endsWith(QStringLiteral("@example.org"))) << mail.toStdString();
    // The number follows the colon directly.
    const QString icq = form_->findChild<QLabel*>(QStringLiteral("Label2"))->text();
    // The length of the prefix is also the index of the first character after it, so a space after
    // the colon would fail. The loop has already shown that the text is longer than the prefix.
    EXPECT_TRUE(icq.at(QStringLiteral("или стучите в icq:").size()).isDigit());

    QPushButton* button = ButtonOf(form_.get());
    ASSERT_NE(button, nullptr);
    // Cyrillic О and К, not the Latin "Ok" of the About window.
    EXPECT_EQ(button->text(), QString(QChar(0x041E)) + QChar(0x041A));
    EXPECT_EQ(button->geometry(), QRect(136, 96, 75, 25));
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
    EXPECT_EQ(button->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(button->font().pixelSize(), 11);
}

// Below the two lines and the button, a guide to every task, with the keys
// and the database window; it follows the window's size.
TEST_F(HelpWindow, AGuideStandsBelowTheTextsAndGrowsWithTheWindow) {
    auto* guide = form_->findChild<QTextBrowser*>(QStringLiteral("Guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->accessibleName().isEmpty());
    EXPECT_TRUE(guide->isReadOnly());
    // The button covers y from 96 to 96 + 25 - 1 = 120, so the guide has to start at 121 or lower.
    EXPECT_GT(guide->y(), ButtonOf(form_.get())->geometry().bottom());
    // Plain text leaves the markup out, so a phrase is found even where formatting begins or ends
    // inside it.
    const QString text = guide->toPlainText();
    for (const char* needed :
         {"«Фаил» → «Создать»", "«Открыть сейчас»", "«Фаил» → «Открыть»", "Ctrl+F", "«Добавить»",
          "F2", "Delete", "Ctrl+Z", "«Импорт…»", "«Экспорт…»", "«Печать…»", "«Настройка» → «БД»"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(needed))) << needed;
    }
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->resize(800, 700);
    // Lets the event loop run for a moment so that the resize reaches the guide before its
    // geometry is read.
    QTest::qWait(50);
    // QRect::right() and bottom() name the last pixel inside, hence the extra 1. With a margin of
    // 16 the guide ends at 783 across and, below, at 683 down.
    EXPECT_EQ(guide->geometry().right(), 800 - 16 - 1);
    EXPECT_EQ(guide->geometry().bottom(), 700 - 16 - 1);
}

// The About and the Help window, each on its own.
template <class Form>
class InformationWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::RegisterFontSubstitutions(); }

    // Held by value, so the form is built together with the fixture, after SetUpTestSuite has
    // registered the fonts.
    Form form_;
};

struct InformationWindowName {
    template <class Form>
    static std::string GetName(int) {
        // Whatever is not TForm2 is called "Help", so a further type in the list would need a name
        // of its own here.
        return std::is_same_v<Form, TForm2> ? "About" : "Help";
    }
};

using InformationForms = ::testing::Types<TForm2, TForm4>;
TYPED_TEST_SUITE(InformationWindow, InformationForms, InformationWindowName);

TYPED_TEST(InformationWindow, ShownTwiceStaysOneWindowAndItsButtonHidesIt) {
    // The base class depends on the template parameter, so the member is reachable only through
    // this->.
    QWidget& form = this->form_;
    // The second round shows that a window hidden by its button can be shown again and hidden
    // again.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Taken once the window is exposed, so that the repeated show() is compared with its
        // settled place and frame.
        const QRect before = form.frameGeometry();
        form.show();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.frameGeometry(), before);

        QTest::mouseClick(ButtonOf(&form), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(InformationWindows, EachButtonHidesOnlyItsOwnWindow) {
    // A plain TEST has no suite set-up of its own, so the fonts are registered here before either
    // window is built.
    ui::RegisterFontSubstitutions();
    TForm2 about;
    TForm4 help;
    struct Step {
        QWidget* pressed;
        QWidget* other;
    };
    // Runs the check in both directions, with each window once as the pressed one and once as the
    // one that must stay.
    for (const Step step : {Step{&about, &help}, Step{&help, &about}}) {
        SCOPED_TRACE(step.pressed->objectName().toStdString());
        about.show();
        help.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));

        QTest::mouseClick(ButtonOf(step.pressed), Qt::LeftButton);
        EXPECT_FALSE(step.pressed->isVisible());
        EXPECT_TRUE(step.other->isVisible());
        // The pressed window is already hidden by its button; hiding the other too lets the next
        // round start with neither showing.
        step.other->hide();
    }
}

}  // namespace
