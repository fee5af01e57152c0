/*
 * Drives the whole set-up wizard as a user would, from its start page to Finish or Cancel, and
 * checks what reaches the project's params and the scene's split range. A test loads a project,
 * scripts the tracking engine through a file and an exit code, then builds the wizard, whose start
 * page depends on the tracking result. That order matters, because the engine runs before
 * restart() is called. Written() gives the params as one list that can be compared before and
 * after.
 */
#include "WizardFixture.h"

#include "channel_builder/RunTimeValues.h"
#include "channel_builder/wizard/CBSetupWizard.h"
#include "channel_builder/wizard/ISIXtalkPage.h"
#include "channel_builder/wizard/NodeAssignmentPage.h"
#include "channel_builder/wizard/SplitsForSynthesisPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

namespace wizard_test {
namespace {

// Owns the wizard under test on top of the shared fixture, which supplies the scene, the scripted
// prompts and the log.
class CBSetupWizardTest : public WizardTest {
protected:
    // The wizard was given a plain pointer to the scene, so it has to go before the base fixture
    // cleans up.
    void TearDown() override {
        wizard_.reset();
        WizardTest::TearDown();
    }
    CBSetupWizard* Make(const QString& trackingFile) {
        wizard_ = std::make_unique<CBSetupWizard>(scene_.get(), ResultDirectory(), log_,
                                                  trackingFile, nullptr, "1", &prompts_);
        return wizard_.get();
    }
    QTableWidget* Crosstalk() const { return wizard_->crosstalkPage()->crosstalkTable(); }
    // Everything Finish may write.
    QStringList Written() const {
        return {Param(75),
                Param(52),
                Param(62),
                Param(63),
                Param(64),
                Param(65),
                IlParam("TX IL Ports").attribute("nonISI", "<none>"),
                IlParam("RX IL Ports").attribute("nonISI", "<none>")};
    }

    std::unique_ptr<CBSetupWizard> wizard_;
};

TEST_F(CBSetupWizardTest, WithoutTrackingFileOnlyTheSplitRangeIsAsked) {
    Load();
    const QStringList before = Written();
    Make(QString());
    EXPECT_TRUE(wizard_->splitOnly());
    EXPECT_EQ(wizard_->pageIds(), QList<int>{CBSetupWizard::kSplitPage});
    EXPECT_EQ(wizard_->startId(), CBSetupWizard::kSplitPage);
    EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Channel Synthesis Setup Wizard"));
    EXPECT_TRUE(wizard_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(QFile::exists(Path("record")));  // no engine run

    wizard_->restart();
    ASSERT_EQ(wizard_->currentId(), CBSetupWizard::kSplitPage);
    QSpinBox* start = wizard_->splitPage()->startSpinBox();
    QSpinBox* end = wizard_->splitPage()->endSpinBox();
    EXPECT_EQ(start->maximum(), 3);
    EXPECT_EQ(start->value(), 1);
    // The end lies below the start on purpose: Finish raises it to the start, so 3 and 2 give
    // "3:3".
    start->setValue(3);
    end->setValue(2);
    QSignalSpy accepted(wizard_.get(), &QDialog::accepted);
    wizard_->accept();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(wizard_->result(), QDialog::Accepted);
    EXPECT_EQ(scene_->splits(), QStringLiteral("3:3"));
    // In this short form Finish sets the splits and leaves the params as they were.
    EXPECT_EQ(Written(), before);
}

TEST_F(CBSetupWizardTest, SplitRangeFollowsTheProjectsSplitCount) {
    for (int rows : {0, 2}) {
        Load(QString(), rows);
        Make(QString());
        wizard_->restart();
        EXPECT_EQ(wizard_->splitPage()->endSpinBox()->minimum(), 1);
        EXPECT_EQ(wizard_->splitPage()->endSpinBox()->maximum(), std::max(rows, 1));
        // With no splits the range is 1 to 1, so the 2 is clamped to 1 and Finish gives "1:1";
        // with two splits it stays and gives "1:2".
        wizard_->splitPage()->endSpinBox()->setValue(2);
        wizard_->accept();
        EXPECT_EQ(scene_->splits(), QStringLiteral("1:%1").arg(std::max(rows, 1)));
    }
}

TEST_F(CBSetupWizardTest, StartPageFollowsThePortTrackingResult) {
    // A failed run counts 0 ports and moves the start to the crosstalk page. A setting that cannot
    // be run gives -1 instead, and the wizard still starts at the node page.
    const struct {
        const char* exitCode;
        bool usableSetting;
        int start;
    } cases[] = {
        {"0", true, CBSetupWizard::kNodePage},       // "k=12"
        {"1", true, CBSetupWizard::kCrosstalkPage},  // failed run
        {"0", false, CBSetupWizard::kNodePage},      // unusable setting: -1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        Load(c.usableSetting ? QString() : QStringLiteral("no-runtime"));
        EngineWrites("k=12\nheader\n");
        qputenv("TRACKING_EXIT", c.exitCode);
        Make(TrackingInput());
        EXPECT_FALSE(wizard_->splitOnly());
        // The start page alone varies; the pages and their order stay the same in each case.
        EXPECT_EQ(wizard_->pageIds(),
                  (QList<int>{CBSetupWizard::kNodePage, CBSetupWizard::kCrosstalkPage,
                              CBSetupWizard::kSplitPage}));
        EXPECT_EQ(wizard_->startId(), c.start);
        EXPECT_EQ(wizard_->nodePage()->nextId(), CBSetupWizard::kCrosstalkPage);
        EXPECT_EQ(wizard_->crosstalkPage()->nextId(), CBSetupWizard::kSplitPage);
        EXPECT_EQ(wizard_->splitPage()->nextId(), -1);
    }
}

TEST_F(CBSetupWizardTest, FinishWritesPathsPairsAndSplits) {
    Load();
    EngineWrites(FourPaths());
    // A stored count below the rows added later, so that Finish has to raise it.
    SetParam(52, "1");
    Make(TrackingInput());
    ASSERT_EQ(wizard_->startId(), CBSetupWizard::kNodePage);
    wizard_->restart();
    NodeAssignmentPage* nodes = wizard_->nodePage();
    ASSERT_EQ(nodes->nodeTable()->rowCount(), 5);
    // Rows 1+2 are the ISI pair, rows 3+4 a non-ISI pair; the custom vector is kept as typed.
    ASSERT_TRUE(nodes->groupRows(0, 1, true));
    nodes->nodeTable()->item(0, 2)->setText("ISI");
    // The first join took out a row, so the former rows 2 and 3 now stand at 1 and 2.
    ASSERT_TRUE(nodes->groupRows(1, 2, true));
    nodes->customButton()->setChecked(true);
    nodes->customEntry()->setText("[1 2 3 4 5 6]");

    wizard_->next();
    ASSERT_EQ(wizard_->currentId(), CBSetupWizard::kCrosstalkPage);
    EXPECT_EQ(Crosstalk()->item(0, 0)->text(), QStringLiteral("[1 2]>>[7 8]"));
    // Custom vector 1 to 6 without the ISI ports 1 and 2 leaves 3 4 5 6, enough for two proposals;
    // the third click finds no ports and gives empty brackets.
    wizard_->crosstalkPage()->addButton()->click();
    wizard_->crosstalkPage()->addButton()->click();
    wizard_->crosstalkPage()->addButton()->click();
    EXPECT_EQ(Crosstalk()->item(1, 0)->text(), QStringLiteral("[3 4]>>[7 8]"));
    EXPECT_EQ(Crosstalk()->item(2, 0)->text(), QStringLiteral("[5 6]>>[7 8]"));
    EXPECT_EQ(Crosstalk()->item(3, 0)->text(), QStringLiteral("[]>>[]"));
    Crosstalk()->item(3, 0)->setText(QString());  // an emptied row adds nothing

    wizard_->next();
    ASSERT_EQ(wizard_->currentId(), CBSetupWizard::kSplitPage);
    wizard_->splitPage()->startSpinBox()->setValue(2);
    wizard_->splitPage()->endSpinBox()->setValue(3);
    wizard_->accept();

    // The count is 3 because the emptied row still counts as a row, while the port lists hold just
    // the two filled ones. The ISI pair [1 2] stays out of the nonISI lists.
    EXPECT_EQ(Written(), (QStringList{"[1 2 3 4 5 6]", "3", "[1 2]", "[7 8]", "[3 4;5 6]",
                                      "[7 8;7 8]", "[3 4]", "[9 10]"}));
    EXPECT_EQ(cb_data::RunTimeValue(cb_data::kCciQuantity), QStringLiteral("3"));
    EXPECT_EQ(scene_->splits(), QStringLiteral("2:3"));
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join('\n').toStdString();
}

TEST_F(CBSetupWizardTest, FinishNeverLowersTheStoredCrosstalkCount) {
    // With 5 stored and two rows the 5 stays. With 1 stored and no rows the 1 stays. Text that is
    // not a number does not hold the count up, so one row gives 1.
    const struct {
        const char* stored;
        int rows;  // crosstalk rows
        const char* count;
        const char* txCci;
    } cases[] = {
        {"5", 2, "5", "[;]"},  // two rows "[]>>[]": two empty entries
        {"1", 0, "1", "[]"},
        {"x", 1, "1", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Load();
        // The failed run makes the wizard start at the crosstalk page, so no node rows exist to
        // supply an ISI path.
        qputenv("TRACKING_EXIT", "1");
        SetParam(52, c.stored);
        Make(TrackingInput());
        wizard_->restart();
        ASSERT_EQ(wizard_->currentId(), CBSetupWizard::kCrosstalkPage);
        // No ISI row: "[]>>[]" gives empty brackets on both sides.
        EXPECT_EQ(Crosstalk()->item(0, 0)->text(), QStringLiteral("[]>>[]"));
        for (int i = 0; i < c.rows; ++i) wizard_->crosstalkPage()->addButton()->click();
        wizard_->next();
        wizard_->accept();
        EXPECT_EQ(Param(52), QString::fromLatin1(c.count));
        // The run-time value follows the rows really present, even where the stored param stays
        // higher.
        EXPECT_EQ(cb_data::RunTimeValue(cb_data::kCciQuantity), QString::number(c.rows));
        EXPECT_EQ(Param(62), QStringLiteral("[]"));
        EXPECT_EQ(Param(63), QStringLiteral("[]"));
        EXPECT_EQ(Param(64), QString::fromLatin1(c.txCci));
        // No grouped rows: both nonISI lists are empty, not missing.
        EXPECT_EQ(IlParam("TX IL Ports").attribute("nonISI", "<none>"), QString());
    }
}

TEST_F(CBSetupWizardTest, CancelWritesNothingMore) {
    Load();
    EngineWrites(FourPaths());
    Make(TrackingInput());
    wizard_->restart();
    // Taken after restart(), so whatever entering the first page writes belongs to the baseline
    // and only the later edits are tested.
    const QStringList before = Written();
    const QString splits = scene_->splits();
    wizard_->nodePage()->nodeTable()->item(0, 2)->setText("ISI");
    wizard_->splitPage()->startSpinBox()->setValue(2);
    wizard_->reject();
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(scene_->splits(), splits);
}

TEST_F(CBSetupWizardTest, PagesAreNotBlank) {
    Load();
    EngineWrites(FourPaths());
    SetParam(64, "[5 6]");
    SetParam(65, "[11 12]");
    Make(TrackingInput());
    wizard_->resize(900, 600);
    wizard_->show();
    // The pages are drawn from a window that is on screen, so the test stops here if it never
    // appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard_.get()));
    ExpectNotBlank(wizard_.get(), "wizard_nodes.png");
    wizard_->next();
    ExpectNotBlank(wizard_.get(), "wizard_crosstalk.png");
    wizard_->next();
    ExpectNotBlank(wizard_.get(), "wizard_splits.png");
    // Leaving the node page without an ISI row warns once but does not hold the wizard back.
    EXPECT_EQ(prompts_.shown,
              QStringList{"Insertion Loss Error|Insertion loss nodes are not assigned"});
}

}  // namespace
}  // namespace wizard_test
