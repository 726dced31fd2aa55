// A database that another program holds for a moment: "Добавить" waits it
// out under the busy cursor and goes through; one held longer gets the
// error box and stays as it was. The other program is a second opening of
// the file in this process, which the file layer's sharing and locks keep
// out as they keep out another process; it lets go once the waits asked
// for add up to its time.
#include <QCursor>
#include <QGuiApplication>
#include <chrono>
#include <optional>
#include <vector>

#include "database/platform/file_platform.h"
#include "database/platform/sharing_retry.h"
#include "tests/ui/unit1_fixture.h"
#include "ui/common/sharing_wait_cursor.h"

namespace unit1_test {
namespace {

using namespace std::chrono_literals;

std::optional<db::platform::File> gHolder;
std::chrono::milliseconds gHeldFor{0};
std::chrono::milliseconds gWaited{0};
std::vector<bool> gBusyWhilePausing;

void Pause(std::chrono::milliseconds pause) {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    gBusyWhilePausing.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    gWaited += pause;
    if (gWaited >= gHeldFor) gHolder.reset();
}

class SharingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
        saved_ = db::SharingRetry();
        ui::InstallSharingWaitCursor();
        db::SharingRetry().pause = Pause;
        gWaited = 0ms;
        gBusyWhilePausing.clear();
    }
    void TearDown() override {
        gHolder.reset();
        db::SharingRetry() = saved_;
        MainWindowTest::TearDown();
    }

    void HoldFor(std::chrono::milliseconds time) {
        gHeldFor = time;
        gHolder = db::platform::OpenForAppending(settings::FileNameBytes(path_));
    }

    QString path_;
    db::SharingRetryCalls saved_{};
};

TEST_F(SharingTest, AFileHeldFor200MillisecondsIsWaitedOutUnderTheBusyCursor) {
    HoldFor(200ms);
    Edit("Edit1")->setText(QStringLiteral("Цех"));
    Click("BitBtn1");
    EXPECT_EQ(Errors(), std::vector<QString>());
    Rows all = Example();
    all.push_back({QStringLiteral("Цех"), QStringLiteral("2-22-22")});
    ExpectRows(all, 14);
    EXPECT_FALSE(gHolder.has_value());
    ASSERT_FALSE(gBusyWhilePausing.empty());
    EXPECT_EQ(gBusyWhilePausing, std::vector<bool>(gBusyWhilePausing.size(), true));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor went again";
}

TEST_F(SharingTest, AFileHeldFor5SecondsGetsTheBoxAndStaysAsItWas) {
    HoldFor(5s);
    Edit("Edit1")->setText(QStringLiteral("Цех"));
    Click("BitBtn1");
    EXPECT_EQ(Errors(), Only(QStringLiteral("I/O error 32.")));
    EXPECT_TRUE(gHolder.has_value()) << "the box came before the holder let go";
    EXPECT_LT(gWaited, 2s);
    gHolder.reset();
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace unit1_test
