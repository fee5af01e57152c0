// File > Recent Files lists every project the window opened, and each entry opens again, a plain
// project as well as an enciphered one.
#include "JourneyFixture.h"

#include "QStringPrinter.h"

namespace journey {
namespace {

class RecentFilesJourney : public WorkbenchJourney {
protected:
    QMenu* RecentFiles() const {
        for (QAction* action : window_->form()->menuFile->actions())
            if (action->menu() && action->iconText() == "Recent Files") return action->menu();
        return nullptr;
    }
    // The menu opened and the entry clicked, as the user picks it.
    void PickRecent(const QString& path) {
        QMenu* recent = RecentFiles();
        ASSERT_NE(recent, nullptr);
        QAction* entry = nullptr;
        for (QAction* action : recent->actions())
            if (action->text() == path) entry = action;
        ASSERT_NE(entry, nullptr) << path.toStdString();
        recent->popup(window_->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(recent));
        QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(entry).center());
    }
};

TEST_F(RecentFilesJourney, APlainProjectOpenedOnceOpensAgainFromTheList) {
    // The plain example, opened by typing its name into File > Open.
    const QString plain = folder_.filePath("plain_link.harlo");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
        ExampleText("short_link.harlo"), plain, std::make_shared<harlo::DevNullLogger>(), false));
    chooser_->answers << plain;
    window_->form()->actionOpen->trigger();
    ASSERT_EQ(window_->projectFileName(), plain) << LogText().toStdString();
    const QString other = OpenWithMenu(ExampleText("short_link.harlo"), "other.harloe");

    PickRecent(plain);
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join('\n').toStdString();
    EXPECT_EQ(window_->projectFileName(), plain);
    EXPECT_EQ(window_->windowTitle(), "HARLO: " + plain);
    PickRecent(other);
    EXPECT_EQ(window_->projectFileName(), other);
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join('\n').toStdString();
}

}  // namespace
}  // namespace journey
