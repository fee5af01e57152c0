#include "KestrResultsFixture.h"
#include "kestr/KestrBatchFilesModel.h"
#include "kestr/plugin/KestrBatchFilesDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace kestr {
namespace {

class KestrBatchFilesDlgTest : public kestr_test::ResultsFixture {
protected:
    KestrBatchFilesDlgTest() {
        // The script loops over its arguments, so $last ends as the final one, and writes a single
        // x there.
        converter_ =
            WriteFile("bin/converter",
                      "#!/bin/sh\nfor a in \"$@\"; do last=$a; done\nprintf x > \"$last\"\n");
        // setPermissions replaces the whole set; without the execute bit the script could not be
        // started.
        QFile(converter_).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        project_ = WriteFile("p/proj.harlo", "<HARLO/>");
        for (int c = 1; c <= 3; ++c) WriteFile(QString("p/net_%1.tr0").arg(c), "x");
        dialog_ = std::make_unique<BatchFilesDlg>(project_, converter_, dir_.filePath("out"),
                                                  "/opt/kestr/bin/kestr");
        // Both lists grow by one entry per presentation, so equal indexes describe the same
        // outcome.
        dialog_->setResultPresenter([this](bool ok, const QString& html) {
            results_ << ok;
            html_ << html;
        });
    }
    template <typename W>
    W* Find(const QString& name) {
        // Matches on the "text" property and returns the first hit; null means no child carries
        // that text.
        for (W* widget : dialog_->findChildren<W*>())
            if (widget->property("text").toString() == name) return widget;
        return nullptr;
    }

    QString converter_;
    QString project_;
    std::unique_ptr<BatchFilesDlg> dialog_;
    QList<bool> results_;
    QStringList html_;
};

TEST_F(KestrBatchFilesDlgTest, FieldsReachTheModelOnlyWhenAnActionRuns) {
    auto edits = dialog_->findChildren<QLineEdit*>();
    QLineEdit* cases = nullptr;
    // The field is recognised by its starting text, so this must run before anything edits it.
    for (QLineEdit* edit : edits)
        if (edit->text() == "1:512") cases = edit;
    ASSERT_NE(cases, nullptr);
    EXPECT_EQ(edits.first()->text(), project_);  // the project file fills the first field
    cases->setText("1:3");
    dialog_->findChild<QSpinBox*>()->setValue(2);
    // Both widgets have changed by now, yet the model still holds the old range; the click below
    // submits them.
    EXPECT_EQ(dialog_->model()->value(KestrBatchFilesModel::kCases).toString(), "1:512");
    QTest::mouseClick(dialog_->createButton(), Qt::LeftButton);
    ASSERT_EQ(results_, QList<bool>{true}) << html_.join("\n");
    EXPECT_EQ(dialog_->model()->value(KestrBatchFilesModel::kSplitCount).toInt(), 2);
    // A split count of 2 gives two numbered scripts and one without a number, each suffix appended
    // to the full project name, as in proj.harlo1.sh.
    EXPECT_TRUE(QFile::exists(project_ + "1.sh"));
    EXPECT_TRUE(QFile::exists(project_ + "2.sh"));
    EXPECT_TRUE(QFile::exists(project_ + ".sh"));
    EXPECT_TRUE(html_.first().contains(
        "<FONT COLOR='#009900'>Batch Files: file was successfully generated: "));
    EXPECT_TRUE(dialog_->createButton()->isEnabled());

    // Nothing to combine yet: a failure shown through the same presenter.
    QTest::mouseClick(dialog_->combineButton(), Qt::LeftButton);
    ASSERT_EQ(results_.size(), 2);
    EXPECT_FALSE(results_.last());
    EXPECT_TRUE(html_.last().contains("<FONT COLOR='#cc0000'>no _ber_meas.dat files in folder"));
}

TEST_F(KestrBatchFilesDlgTest, PreviewShowsTheChosenCommand) {
    EXPECT_TRUE(
        dialog_->previewLabel()->text().contains("&quot;$KESTR&quot; Your_1st_Config_file"));
    Find<QRadioButton>("Custom")->setChecked(true);
    QLineEdit* custom = nullptr;
    // The custom field is told apart by being empty; if several were, the last one found would
    // win.
    for (QLineEdit* edit : dialog_->findChildren<QLineEdit*>())
        if (edit->text().isEmpty()) custom = edit;
    ASSERT_NE(custom, nullptr);
    custom->setText("run <x>");
    // The typed markup must come out escaped, and the command must precede each sample config
    // name.
    QTest::mouseClick(dialog_->previewBox(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dialog_->previewLabel()->text(),
              "<pre>run &lt;x&gt; Your_1st_Config_file\nrun &lt;x&gt; Your_2nd_Config_file\n...\n"
              "run &lt;x&gt; Your_Nth_Config_file\n</pre>");
}

TEST_F(KestrBatchFilesDlgTest, DialogIsDrawn) {
    dialog_->resize(dialog_->sizeHint());
    dialog_->show();
    const QImage image = dialog_->grab().toImage();
    SaveShot(image, "batch_dialog.png");
    // Counting colours tells a drawn dialog from a blank one without fixing exact pixels.
    EXPECT_GT(DistinctColours(image), 5);
    EXPECT_EQ(dialog_->windowTitle(), "Batch File Creation GUI");
    ASSERT_NE(Find<QPushButton>("Close"), nullptr);
}

}  // namespace
}  // namespace kestr

#include "kestr/KestrResultTableModel.h"

#include <QAbstractItemModelTester>

namespace kestr {
namespace {

TEST(KestrModelsTest, PassTheItemModelTester) {
    // Fatal mode: a broken model contract aborts the test program.
    KestrResultTableModel table({{"Node", "W", "1", "PASS", "2"}, {"Load 1", "W", "", "FAIL", "2"}},
                                1);
    // A load is selected before the tester attaches, so the contract is checked with a selection
    // in place.
    table.setSelectedLoad(1);
    QAbstractItemModelTester tableTester(&table,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    KestrBatchFilesModel batch("/e", "/c", "/o");
    QAbstractItemModelTester batchTester(&batch,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(batch.columnCount(), 13);
}

}  // namespace
}  // namespace kestr
