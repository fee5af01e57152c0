#include "KestrResultsFixture.h"
#include "kestr/KestrData.h"
#include "kestr/KestrReportHtml.h"
#include "kestr/plugin/KestrResults.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace kestr {
namespace {

class KestrReportTest : public kestr_test::ResultsFixture {
protected:
    KestrReportTest() {
        kase_->bus_ = "DDR <A>";
        kase_->group_ = "DQ";
        kase_->eyePassFail_ = "[0.5 NaN 0.2]";
        kase_->eyePassFailSign_ = "[-1 1 -1]";
        kase_->berLevels_ = QStringList{"-12"};
        EXPECT_TRUE(kase_->DispatchLine("ISI a.tr0 n1 b.tr0 n2"));
        EXPECT_TRUE(kase_->DispatchLine("ISI a.tr0 n3 b.tr0 n4"));
        results_.reports().setOpener([this](const QString& file) { opened_ << file; });
    }

    KestrResults::LoadStatus Load(const QString& file, int load) {
        return results_.PopulateKestrResults(file, load, kase_, dir_.filePath("res"), "out_file",
                                             &frame_);
    }

    std::shared_ptr<KestrData> kase_ = std::make_shared<KestrData>(log_);
    KestrResults results_{log_};
    QWidget frame_;
    QStringList opened_;
};

TEST_F(KestrReportTest, LoadsTheOnlyResultOfTheOutputFolder) {
    const QString meas = WriteRun("a");
    ASSERT_EQ(Load(QString(), 1), KestrResults::LoadStatus::Loaded) << lines_.join("|");
    EXPECT_EQ(results_.resultFile(), meas);
    EXPECT_EQ(results_.resultFiles(), QStringList{meas});
    ASSERT_NE(results_.tableModel(), nullptr);
    EXPECT_EQ(results_.tableModel()->rowCount(), 6);
    EXPECT_EQ(results_.tableModel()->selectedLoad(), 1);
    EXPECT_EQ(results_.tableModel()->data(results_.tableModel()->index(3, 3)).toString(), "FAIL");
    EXPECT_NE(results_.plots().plotWidget(), nullptr);
    // A second result file joins the list; the current one stays.
    const QString second = WriteRun("b");
    ASSERT_EQ(Load(QString(), 0), KestrResults::LoadStatus::Loaded);
    EXPECT_EQ(results_.resultFile(), meas);
    EXPECT_EQ(results_.resultFiles(), (QStringList{meas, second}));
    // A load the file lacks fails.
    EXPECT_EQ(Load(QString(), 3), KestrResults::LoadStatus::Failed);
    EXPECT_EQ(lines_.last(), "ERROR: Failed to populate result data.\n");
}

TEST_F(KestrReportTest, MissingDefaultResultNamesIt) {
    QDir().mkpath(dir_.filePath("res"));
    std::shared_ptr<KestrData> none;
    EXPECT_EQ(results_.PopulateKestrResults(QString(), 0, none, dir_.filePath("res"), "out_file",
                                            nullptr),
              KestrResults::LoadStatus::Failed);
    EXPECT_EQ(lines_, QStringList{"FATAL: Eye Measurements File::Can not open eye measurements "
                                  "file : " +
                                  dir_.filePath("res") + "/out_file_ber_meas.dat\n"});
    EXPECT_EQ(none, nullptr);  // the missing file ends the load before a case is needed
}

TEST_F(KestrReportTest, ReportNotReadyWritesNoFile) {
    WriteRun("a");
    const QString pdf = reportFileName(dir_.filePath("proj.harloe"));
    EXPECT_EQ(pdf, dir_.filePath("proj.pdf"));
    // Results not shown.
    EXPECT_FALSE(results_.reports().Start(pdf, kase_.get(), nullptr, false, nullptr).result());
    EXPECT_TRUE(lines_.contains("ERROR: Results are not ready. The report wasn't generated.\n"));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(results_.reports().ready());
    // No case pages.
    lines_.clear();
    ASSERT_EQ(Load(QString(), 0), KestrResults::LoadStatus::Loaded);
    EXPECT_FALSE(
        results_.reports().Start(pdf, nullptr, results_.tableModel(), true, nullptr).result());
    EXPECT_TRUE(lines_.contains("ERROR: No report was created.\n"));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(KestrReportTest, WritesThePdfAndOpensIt) {
    WriteRun("a");
    WriteMatrix("res/a_ber_mat_load_2");
    ASSERT_EQ(Load(QString(), 1), KestrResults::LoadStatus::Loaded);
    frame_.resize(900, 650);
    const QString pdf = reportFileName(dir_.filePath("summary.txt"));
    EXPECT_EQ(QFileInfo(pdf).fileName(), "summary.pdf");
    QFuture<bool> future =
        results_.reports().Start(pdf, kase_.get(), results_.tableModel(), true, &results_.plots());
    EXPECT_TRUE(future.result()) << lines_.join("|");
    QCoreApplication::processEvents();  // the opener runs on this thread
    EXPECT_EQ(opened_, QStringList{pdf});
    EXPECT_TRUE(results_.reports().ready());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Summary, file aliases, data table, result page and plot page.
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        5)
        << bytes.count("/Type /Page");
    EXPECT_TRUE(lines_.contains("INFO: The report file " + QDir::toNativeSeparators(pdf) +
                                " has been successfully generated.\n"));
    const QByteArray keep = qgetenv("KESTR_SHOT_DIR");
    if (!keep.isEmpty()) QFile::copy(pdf, QString::fromUtf8(keep) + "/report.pdf");
}

TEST_F(KestrReportTest, LoadsAreRefusedAsBusyWhileAReportIsWritten) {
    WriteRun("a");
    ASSERT_EQ(Load(QString(), 0), KestrResults::LoadStatus::Loaded);
    // Hold every pool thread, so the report task waits in the queue with the flag down.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore release;
    QList<QFuture<void>> holders;
    for (int k = 0; k < pool->maxThreadCount(); ++k)
        holders << QtConcurrent::run([&release] { release.acquire(); });
    QFuture<bool> report = results_.reports().Start(dir_.filePath("busy.pdf"), kase_.get(),
                                                    results_.tableModel(), true, nullptr);
    EXPECT_FALSE(results_.reports().ready());
    lines_.clear();
    EXPECT_EQ(Load(QString(), 1), KestrResults::LoadStatus::Busy);
    EXPECT_EQ(lines_,
              QStringList{"FATAL: Can't show results while other tasks are running. Try later.\n"});
    EXPECT_EQ(results_.tableModel()->selectedLoad(), 0);  // nothing changed
    release.release(pool->maxThreadCount());
    for (auto& holder : holders) holder.waitForFinished();
    EXPECT_TRUE(report.result());
    EXPECT_TRUE(results_.reports().ready());
    EXPECT_EQ(Load(QString(), 1), KestrResults::LoadStatus::Loaded);
}

}  // namespace
}  // namespace kestr
