// The About window: its picture (size, JPEG form, drawn uncut from the
// top-left corner and clipped by its box), texts, fonts and its one button.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "ui/common/app_icon.h"
#include "ui/common/font_substitutions.h"
#include "ui/common/form_resources.h"
#include "ui/windows/Unit2.h"

namespace {

// One UTF-16 unit between U+0400 and U+04FF is enough, so a text that mixes Latin and Russian
// passes, while empty text gives false.
bool HasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// What the frame header of a JPEG says.
struct JpegHeader {
    bool jfif = false;    // APP0 "JFIF" right after the start marker
    int frameMarker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
    int frameCount = 0;   // start-of-frame markers before the scan
    int precision = 0;    // bits per component
    int width = 0;
    int height = 0;
    QByteArray componentIds;  // 1, 2, 3 for JFIF's Y, Cb, Cr
    bool adobeTransform = false;
};

// Walks the marker segments from the start of the data and notes what they say. Data without the
// opening FF D8 gives the default header, and a broken segment ends the walk with what was
// gathered so far. Fields that were not reached stay zero or false, so comparing them with the
// expected numbers fails.
JpegHeader ReadJpegHeader(const QByteArray& data) {
    JpegHeader h;
    // Bytes go through unsigned char because plain char may be signed: 0xFF would then read as -1,
    // and the shifts below would mix sign bits into the sizes.
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(data.at(i)); };
    if (data.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return h;
    qsizetype at = 2;
    bool first = true;
    // Four bytes must remain here: two for the marker and two for the segment's length.
    while (at + 4 <= data.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        // The length is big-endian and counts its own two bytes but not the marker. With 00 10 it
        // is 16, so a segment that starts at offset 2 is followed by one at 2 + 2 + 16 = 20.
        const qsizetype length = (byte(at + 2) << 8) | byte(at + 3);
        const qsizetype body = at + 4;
        // A length below 2 could not cover its own two bytes, and one that runs past the data has
        // no complete body to read.
        if (length < 2 || at + 2 + length > data.size()) break;
        // The count of 5 keeps the closing zero byte in the comparison; a plain C string would
        // stop before it. The segment counts only when it is the first one after the start marker.
        if (marker == 0xE0 && first) h.jfif = data.mid(body, 5) == QByteArray("JFIF\0", 5);
        if (marker == 0xEE && data.mid(body, 5) == "Adobe") h.adobeTransform = true;
        // C4, C8 and CC lie inside the C0 to CF range but do not start a frame: C4 holds Huffman
        // tables, CC arithmetic coding settings, and C8 is reserved.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            ++h.frameCount;
            h.frameMarker = marker;
            h.precision = byte(body);
            // The frame header gives the height before the width, high byte first. The bytes 00 C2
            // 00 BD therefore read as height 194 and width 189.
            h.height = (byte(body + 1) << 8) | byte(body + 2);
            h.width = (byte(body + 3) << 8) | byte(body + 4);
            const int components = byte(body + 5);
            // A component takes three bytes and its id is the first of them, so three components
            // have their ids at body + 6, + 9 and + 12.
            for (int c = 0; c < components; ++c) h.componentIds.append(data.at(body + 6 + 3 * c));
        }
        // Compressed data after the scan header is not cut into segments with lengths, so the walk
        // cannot go on past it.
        if (marker == 0xDA) break;  // the scan follows
        first = false;
        at += 2 + length;
    }
    return h;
}

// Gives each test a freshly built window that is not yet shown; a test that needs real drawing
// shows it itself.
class AboutWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::RegisterFontSubstitutions(); }

    void SetUp() override { form_ = std::make_unique<TForm2>(); }

    // Looks a control up by object name and type. A miss is recorded without stopping the test and
    // null is returned, so callers assert on the pointer before using it.
    template <class T>
    T* Find(const char* name) {
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::unique_ptr<TForm2> form_;
};

TEST(AboutPicture, IsABaselineColourJfifOf189By194) {
    // No window is built in this test, so the resources are set up here before the picture is
    // opened by its path.
    ui::InitFormResources();
    QFile file(QString::fromLatin1(ui::kAboutPicturePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JpegHeader h = ReadJpegHeader(file.readAll());
    EXPECT_TRUE(h.jfif);
    EXPECT_EQ(h.frameCount, 1);
    EXPECT_EQ(h.frameMarker, 0xC0) << "baseline, not progressive";
    EXPECT_EQ(h.precision, 8);
    EXPECT_EQ(h.width, 189);
    EXPECT_EQ(h.height, 194);
    EXPECT_EQ(h.componentIds, QByteArray("\x01\x02\x03", 3)) << "three components, Y Cb Cr";
    EXPECT_FALSE(h.adobeTransform);
}

TEST(ApplicationIcon, HasEverySizeTheDesktopThemeGets) {
    const QIcon icon = ui::ApplicationIcon();
    ASSERT_FALSE(icon.isNull()) << "the icons are in the resources";
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        // The list of sizes is checked apart from the pixmap because QIcon scales a larger picture
        // down on request: a correct 48 by 48 pixmap alone would not prove that a 48 by 48 icon is
        // there.
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // Drawn on a tile with transparent corners, opaque in the middle.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

TEST_F(AboutWindow, PictureIsDrawnFullSizeFromTheTopLeftAndCutByItsBox) {
    auto* image1 = Find<QLabel>("Image1");
    ASSERT_NE(image1, nullptr);
    EXPECT_EQ(image1->geometry(), QRect(16, 8, 185, 185));
    // With scaled contents the label would squeeze the 189 by 194 picture into its 185 by 185 box,
    // and the pixels compared below would no longer match.
    EXPECT_FALSE(image1->hasScaledContents());
    EXPECT_TRUE(HasCyrillic(image1->accessibleName())) << "Russian";
    const QPixmap pixmap = image1->pixmap();
    ASSERT_FALSE(pixmap.isNull()) << "the picture is in the resources";
    EXPECT_EQ(pixmap.size(), QSize(189, 194));

    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    const QImage shown = image1->grab().toImage();
    const QImage picture = QImage(QString::fromLatin1(ui::kAboutPicturePath));
    // Both sizes are settled before pixels are read: the furthest sample, (184, 184), is the box's
    // last pixel and still lies inside the picture.
    ASSERT_EQ(shown.size(), QSize(185, 185));
    ASSERT_EQ(picture.size(), QSize(189, 194));
    // Pixel for pixel: not scaled, not centred, the picture's own top-left
    // in the box's corner and its last 4 columns and 9 rows cut away.
    for (const QPoint p : {QPoint(0, 0), QPoint(184, 0), QPoint(0, 184), QPoint(184, 184),
                           QPoint(92, 92), QPoint(60, 120), QPoint(150, 40)}) {
        EXPECT_EQ(shown.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
    }
}

TEST_F(AboutWindow, CaptionPlaceTextsAndFonts) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(form_->pos(), QPoint(192, 107));
    EXPECT_EQ(form_->size(), QSize(459 - 8, 275 - 32));
    // With this attribute set, closing the window could end the application when no other such
    // window is open.
    EXPECT_FALSE(form_->testAttribute(Qt::WA_QuitOnClose));

    struct Text {
        const char* name;
        QPoint topLeft;
        QString fixed;     // the fixed words of the text
        bool particulars;  // whether our own words follow them
        bool title;
    };
    const Text texts[] = {
        {"Label1", {280, 16}, "Программа ", false, true},
        {"Label2", {240, 38}, "", true, true},
        {"Label3", {288, 60}, "версия 1.2", false, true},
        {"Label4", {216, 96}, "Разработчик - ", true, false},
        {"Label5", {216, 120}, "", true, false},
        {"Label6", {216, 144}, "Должность - ", true, false},
        {"Label7", {216, 168}, "", true, false},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        auto* label = Find<QLabel>(t.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), t.topLeft);
        if (t.particulars) {
            // Where the fixed part is empty, as for Label2, this holds for whatever text is there,
            // and the size check below then asks for at least one character.
            EXPECT_TRUE(label->text().startsWith(t.fixed));
            EXPECT_GT(label->text().size(), t.fixed.size());
        } else {
            EXPECT_EQ(label->text(), t.fixed);
        }
        // Measured in the label's own font, so a label narrower than its text, which would cut it
        // off, fails here.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_LE(label->geometry().right(), form_->width()) << "fits in the window";
        const QFont f = label->font();
        EXPECT_EQ(f.family(),
                  t.title ? QStringLiteral("Palatino Linotype") : QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(f.pixelSize(), 13);
        EXPECT_EQ(f.bold(), t.title);
        EXPECT_EQ(f.italic(), t.title);
    }
    const QString name = Find<QLabel>("Label2")->text();
    EXPECT_EQ(name, name.toLower()) << "the program's name in small letters";

    auto* button = Find<QPushButton>("Button1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromLatin1("Ok"));
    EXPECT_EQ(button->geometry(), QRect(176, 208, 75, 25));
    // In a dialog Qt lets Enter press a default or auto-default button; the button must be
    // neither.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
    EXPECT_EQ(button->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(button->font().pixelSize(), 11);
}

}  // namespace
