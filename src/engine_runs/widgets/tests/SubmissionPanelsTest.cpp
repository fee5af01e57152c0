// The ssh, split-and-range and farm-property panels over their back-end objects.
#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/TvProps.h"
#include "engine_runs/widgets/CommandParamsAndSplitPanel.h"
#include "engine_runs/widgets/ExternalProcessSshPanel.h"
#include "engine_runs/widgets/TvPropsPanel.h"
#include "framework/Logger.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace harlo {
namespace {

QString Stub(const char* name) {
    return QStringLiteral(HARLO_TEST_STUBS "/") + name;
}

// Builds a record in which the middle number of each range is its upper limit and both starts and
// ends begin at 1. With a single column there is nothing to choose, so the column fields are
// editable only from two columns up.
std::shared_ptr<CommandParamsAndSplit> Record(int splits, int columns) {
    auto record = CommandParamsAndSplit::create();
    record->splitStart = {1, splits, 1};
    record->splitEnd = {1, splits, 1};
    record->columnStart = {1, columns, 1};
    record->columnEnd = {1, columns, 1};
    record->columnStartEditable = record->columnEndEditable = columns > 1;
    return record;
}

TEST(CommandParamsAndSplitModelTest, BindsSixIntegerColumns) {
    auto record = Record(10, 3);
    CommandParamsAndSplitModel model(record, nullptr);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_FALSE(model.hasChildren());
    // Column 1 is bound to the split end. The text is turned into an integer on the way into the
    // record.
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("7")));
    EXPECT_EQ(record->splitEnd.value, 7);
    // Text that isn't a number is still accepted and stored as 0 in column 5, the field n.
    EXPECT_TRUE(model.setData(model.index(0, 5), QStringLiteral("many")));
    EXPECT_EQ(record->n, 0);
    // Only the edit role writes. Under any other role tried here the call returns false and the
    // record keeps its value.
    EXPECT_FALSE(model.setData(model.index(0, 2), 2, Qt::DisplayRole));
    EXPECT_EQ(record->columnStart.value, 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toInt(), 7);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST(CommandParamsAndSplitPanelTest, ClampsToLimitsAndWritesBackOnSubmit) {
    auto record = Record(100, 3);
    record->splitStart.value = 250;  // above the split maximum
    record->splitEnd.value = 40;
    CommandParamsAndSplitPanel panel(record, nullptr);
    // The box can't show 250 with a maximum of 100, so it shows 100. The record itself is changed
    // only by a submit.
    EXPECT_EQ(panel.splitStartBox()->value(), 100);
    EXPECT_EQ(panel.nBox()->minimum(), 1);
    // The limit is splits times columns, here 100 * 3 = 300.
    EXPECT_EQ(panel.nBox()->maximum(), 300);
    EXPECT_TRUE(panel.columnStartBox()->isEnabled());

    // Typing alone leaves the record; the submit writes what the boxes show.
    panel.splitModeBox()->setCurrentIndex(1);
    panel.nBox()->setValue(12);
    EXPECT_EQ(record->splitMode, 0);
    // The submit writes each mapped box, including those the user never touched. The clamped 100
    // therefore replaces the 250 in the record.
    panel.mapper()->submit();
    EXPECT_EQ(record->splitStart.value, 100);
    EXPECT_EQ(record->splitEnd.value, 40);  // no ordering check
    EXPECT_EQ(record->splitMode, 1);
    EXPECT_EQ(record->n, 12);
}

TEST(CommandParamsAndSplitPanelTest, SplitRangeOnlyStillWritesHiddenGroups) {
    auto record = Record(5, 1);
    record->columnStart.value = 1;
    record->n = 4;
    CommandParamsAndSplitPanel panel(record, nullptr, CommandParamsAndSplitPanel::SplitRange);
    // The panel must really be shown, because isVisible() is false for any child of a hidden
    // window.
    panel.show();
    EXPECT_TRUE(panel.splitStartBox()->isVisible());
    EXPECT_FALSE(panel.columnStartBox()->isVisible());
    EXPECT_FALSE(panel.nBox()->isVisible());
    EXPECT_FALSE(panel.columnStartBox()->isEnabled());
    EXPECT_FALSE(panel.columnEndBox()->isEnabled());
    EXPECT_EQ(panel.columnEndBox()->value(), 1);
    // The record is changed behind the panel's back. The hidden box still holds the 4 it was
    // loaded with, so the submit puts 4 back over 99, which proves that hidden groups stay mapped.
    record->n = 99;
    panel.mapper()->submit();
    EXPECT_EQ(record->n, 4);

    const QImage image = panel.grab().toImage();
    if (!qEnvironmentVariableIsEmpty("HARLO_SHOT_DIR"))
        image.save(qEnvironmentVariable("HARLO_SHOT_DIR") + "/split_range_panel.png");
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

TEST(VariantModelTest, SshModelBindsThreeFieldsOnly) {
    QObject owner;
    // The owner is declared first, so the process is destroyed before it and leaves its list of
    // children. In the opposite order the owner would delete an object that lives on the stack.
    ExternalProcessSsh ssh(&owner);
    ExternalProcessSshModel model(&ssh, nullptr);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 3);
    // Column 3 lies past the three bound fields, so index() gives an invalid index and data()
    // answers it with an invalid value.
    EXPECT_FALSE(model.data(model.index(0, 3)).isValid());
    EXPECT_FALSE(model.setData(model.index(0, 2), "h", Qt::DisplayRole));
    EXPECT_TRUE(model.setData(model.index(0, 2), "farm-01"));
    EXPECT_EQ(ssh.remoteHost.toString(), "farm-01");
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsEnabled);
}

class SshPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The test file is made here, away from the stand-in's "remote" /tmp.
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("local")));
        // The property belongs to the application and outlives this test, so the old value is kept
        // and put back in TearDown.
        previousTemp_ = QCoreApplication::instance()->property("proc_temp_dir");
        QCoreApplication::instance()->setProperty("proc_temp_dir", dir_.filePath("local"));
        qputenv("RECORD_FILE", dir_.filePath("record").toUtf8());
        ssh_.setLogger(log_);
        ssh_.sshProgram = Stub("ssh_stub.sh");
        ssh_.scpProgram = Stub("scp_stub.sh");
        // The host is emptied so that every test starts without one. The fields are set before the
        // panel exists, as its edits are filled from them and an action writes the edits back.
        ssh_.remoteHost = QString();
        panel_ = std::make_unique<ExternalProcessSshPanel>(&ssh_, nullptr);
        panel_->setLogger(log_);
    }
    void TearDown() override {
        qunsetenv("STUB_EXIT_CODE");
        QCoreApplication::instance()->setProperty("proc_temp_dir", previousTemp_);
    }
    // The row is the model column bound to the edit; column 2 is the remote host. The result is
    // null if nothing is mapped there.
    QLineEdit* Edit(int row) {
        return qobject_cast<QLineEdit*>(panel_->mapper()->mappedWidgetAt(row));
    }
    QPushButton* Button(const QString& text) {
        for (QPushButton* b : panel_->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QString Log() const { return lines_.join(QString()); }

    QTemporaryDir dir_;
    QVariant previousTemp_;
    QStringList lines_;
    // The logger writes into lines_ through a plain pointer, so lines_ is declared before it and
    // outlives this member.
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
    QObject owner_;
    // owner_ deletes the process, and the reference only gives it a name. It must stand after
    // owner_, which has to exist first, and before panel_, which is destroyed while the process is
    // still alive.
    ExternalProcessSsh& ssh_ = *new ExternalProcessSsh(&owner_);
    std::unique_ptr<ExternalProcessSshPanel> panel_;
};

TEST_F(SshPanelTest, TestSshWithoutHostStopsAtTheCheck) {
    Button("Test SSH")->click();
    EXPECT_TRUE(Log().contains("ERROR: No remote host for ssh was specified.\n"))
        << Log().toStdString();
    // The missing host ends the test before any console window is announced.
    EXPECT_FALSE(Log().contains("separate window"));
    EXPECT_EQ(ssh_.program(), "echo");
}

TEST_F(SshPanelTest, EditsReachTheProcessOnlyOnAnAction) {
    Edit(2)->setText("alice@farm-01");
    EXPECT_TRUE(ssh_.remoteHost.toString().isEmpty());
    // The copy is made to fail, yet the host still arrives in the process. The edits are written
    // before the action runs, whatever its outcome.
    qputenv("STUB_EXIT_CODE", "1");
    Button("Test SCP")->click();
    EXPECT_EQ(ssh_.remoteHost.toString(), "alice@farm-01");
    EXPECT_EQ(ssh_.program(), "echo");
}

TEST_F(SshPanelTest, ScpTestRetriesVerboseOnlyAfterAFailure) {
    // The stand-in copies "host:/tmp/x" locally, so the round trip passes.
    Edit(2)->setText("alice@farm-01");
    Button("Test SCP")->click();
    EXPECT_TRUE(Log().contains("INFO: Test Scp passed.\n")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("verbose mode"));

    // The lines of the passing run are dropped, so the messages checked below can come only from
    // the second run.
    lines_.clear();
    // The exit code holds for both attempts. The first failure leads to the verbose run, and when
    // that fails too the final warning is logged.
    qputenv("STUB_EXIT_CODE", "1");
    Button("Test SCP")->click();
    EXPECT_TRUE(Log().contains("INFO: Test Scp failed. Re-run in verbose mode.\n"))
        << Log().toStdString();
    EXPECT_TRUE(Log().contains("WARNING: Test Scp failed.\n"));
}

TEST(SshPanelHelpTest, HelpDocumentIsALocalFileAboveTheProgram) {
    // Only the form of the path is checked, so the document doesn't have to exist where the tests
    // run.
    const QString path = ExternalProcessSshPanel::HelpDocumentPath();
    EXPECT_TRUE(path.endsWith("/F-secure-cheatsheet.doc"));
    EXPECT_TRUE(QDir::isAbsolutePath(path));
}

TEST(TvPropsPanelTest, ResultsFolderMovesTheRunLogFolderAtOnce) {
    auto props = TvProps::makeDefault();
    (*props)[TvProps::Queue] = "q1";
    TvPropsPanel panel(props, nullptr);
    // The panel has no edit for the host and gives null for it, so callers must not use edit()
    // unchecked for each property.
    EXPECT_EQ(panel.edit(TvProps::Host), nullptr);
    // isVisibleTo asks whether the edit would show if the panel did. It is needed because this
    // panel is never shown.
    EXPECT_FALSE(panel.edit(TvProps::LogFileDir)->isVisibleTo(&panel));
    EXPECT_EQ(panel.edit(TvProps::Queue)->text(), "q1");
    EXPECT_EQ(panel.edit(TvProps::MaxWaiting)->text(), "75");

    // The spy starts after the panel has loaded its values, so it counts only changes made from
    // here on.
    QSignalSpy changed(panel.model(), &QAbstractItemModel::dataChanged);
    QLineEdit* results = panel.edit(TvProps::ResultsPath);
    results->setText("/farm/res");
    QTest::keyClick(results, Qt::Key_Return);  // finishing the edit commits, queued
    // The commit waits in the event queue, so the properties change only once the events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ((*props)[TvProps::ResultsPath].toString(), "/farm/res");
    EXPECT_EQ((*props)[TvProps::LogFileDir].toString(), "/farm/res/runlogs");
    EXPECT_EQ(panel.edit(TvProps::LogFileDir)->text(), "/farm/res/runlogs");
    ASSERT_EQ(changed.count(), 1);
    // The first signal argument is the top left index of the change. It names the derived log
    // folder, not the results folder that was typed in.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().column(), int(TvProps::LogFileDir));

    // Other columns announce nothing.
    panel.model()->setData(panel.model()->index(0, TvProps::Queue), "q2");
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace harlo
