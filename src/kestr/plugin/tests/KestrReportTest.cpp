#include "KestrResultsFixture.h"
#include "framework/tests/support/Waits.h"
#include "kestr/KestrData.h"
#include "kestr/KestrReportHtml.h"
#include "kestr/plugin/KestrReport.h"
#include "kestr/plugin/KestrResults.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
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
        return results_.PopulateKestrResults(file, load, kase_, dir_.filePath("res"), &frame_);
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
    EXPECT_EQ(results_.PopulateKestrResults(QString(), 0, none, dir_.filePath("res"), nullptr),
              KestrResults::LoadStatus::Failed);
    // The log and the box both say which file is missing and what its folder holds.
    const QString missing = "Can not open eye measurements file : " + dir_.filePath("res") +
                            "/out_file_ber_meas.dat\nThe folder " + dir_.filePath("res") +
                            " holds no result file (*_ber_meas.dat).\n";
    EXPECT_EQ(lines_, (QStringList{"ERROR: Eye Measurements File: " + missing,
                                   "FATAL: Eye Measurements File::" + missing}));
    EXPECT_EQ(none, nullptr);  // the missing file ends the load before a case is needed
    lines_.clear();
    KestrResults fresh{log_};  // no result file yet: the default one of a folder that is gone
    EXPECT_EQ(fresh.PopulateKestrResults(QString(), 0, none, dir_.filePath("gone"), nullptr),
              KestrResults::LoadStatus::Failed);
    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[1].endsWith("\nThe folder " + dir_.filePath("gone") + " does not exist.\n"))
        << lines_[1].toStdString();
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
    // The case, its table and the results on one sheet; the plot on the next, as the result
    // page says for a selected load.
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        2)
        << bytes.count("/Type /Page");
    EXPECT_TRUE(lines_.contains("INFO: The report file " + QDir::toNativeSeparators(pdf) +
                                " has been successfully generated.\n"));
    const QByteArray keep = qgetenv("KESTR_SHOT_DIR");
    if (!keep.isEmpty()) QFile::copy(pdf, QString::fromUtf8(keep) + "/report.pdf");
}

// Every page fills the sheet's width and no table cell breaks inside a word; the plot is the
// plot alone, filling its image.
TEST_F(KestrReportTest, PagesAreLaidOutToTheSheetWidthWithWholeWords) {
    WriteRun("a");
    ASSERT_EQ(Load(QString(), 1), KestrResults::LoadStatus::Loaded);
    frame_.resize(900, 650);
    KestrReportContent content;
    ASSERT_TRUE(PrepareKestrReport(kase_.get(), results_.tableModel(), true, &results_.plots(),
                                   log_, content));
    ASSERT_EQ(content.pages.size(), 4);
    EXPECT_TRUE(content.plotOnNextPage);
    const double width = KestrReportTextWidth();
    // A4 less its margins at a hundred dots per inch.
    EXPECT_NEAR(width, 100 * (210 - 2 * 10) / 25.4, 60);
    QTextDocument document;
    LayOutKestrReport(document, content.pages);
    EXPECT_NEAR(document.size().width(), width, 1);
    EXPECT_TRUE(document.toPlainText().contains("EYE_W"));
    int cells = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextTable* table = QTextCursor(block).currentTable();
        if (!table || block.text().isEmpty()) continue;
        ++cells;
        // Words never break: a cell's lines end between words.
        QTextLayout* layout = block.layout();
        for (int line = 0; line + 1 < layout->lineCount(); ++line) {
            const QTextLine text = layout->lineAt(line);
            const int end = text.textStart() + text.textLength();
            EXPECT_TRUE(block.text().at(end - 1).isSpace() ||
                        !block.text().at(end).isLetterOrNumber())
                << block.text().toStdString();
        }
        // The tables span the page, not a block in its corner.
        EXPECT_GT(document.documentLayout()->frameBoundingRect(table).width(), 0.9 * width);
    }
    EXPECT_GT(cells, 20);
    ASSERT_FALSE(content.plot.isNull());
    EXPECT_GT(content.plot.width(), 500);
}

// Where each page of the laid-out report ends: the last block on it and how far down the
// sheet its content reaches.
struct PageEnd {
    QTextBlock last;
    double bottom = 0;
};
QList<PageEnd> PageEnds(const QTextDocument& document) {
    const double height = document.pageSize().height();
    QList<PageEnd> ends;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = document.documentLayout()->blockBoundingRect(block);
        const int page = int(rect.center().y() / height);
        while (ends.size() <= page) ends << PageEnd();
        ends[page].last = block;
        ends[page].bottom = std::max(ends[page].bottom, rect.bottom() - page * height);
    }
    return ends;
}

// Cases of the lengths a user brings, with and without aliases: the sheets fill up before a
// new one starts, and no sheet ends on a heading whose content begins the next. Some lengths
// put a heading at the foot of a sheet, which then starts the next sheet.
TEST_F(KestrReportTest, SheetsFillUpAndHeadingsStayWithTheirContent) {
    WriteRun("a");
    ASSERT_EQ(Load(QString(), 0), KestrResults::LoadStatus::Loaded);
    int moved = 0;
    int sheets = 0;
    // Around 30 rows the data table ends at the foot of the first sheet.
    QList<int> lengths{1, 5, 60, 90};
    for (int rows = 25; rows <= 35; ++rows) lengths << rows;
    for (int aliases : {0, 3}) {
        for (int rows : lengths) {
            auto kase = std::make_shared<KestrData>(log_);
            kase->bus_ = "DDR5 channel A";
            kase->group_ = "DQ byte 0";
            for (int a = 0; a < aliases; ++a)
                kase->aliases()->SetAlias(QString("steps_%1.csv").arg(a),
                                          QString("kestr/steps_%1.csv").arg(a), true);
            for (int r = 0; r < rows; ++r)
                kase->DispatchLine(
                    QString("%1 a.tr0 n%2 b.tr0 m%2").arg(r ? "XTALK1" : "ISI").arg(r));
            kase->DispatchLine("STROBE a.tr0 s1 b.tr0 s2");
            KestrReportContent content;
            ASSERT_TRUE(PrepareKestrReport(kase.get(), results_.tableModel(), true, nullptr, log_,
                                           content));
            QTextDocument document;
            LayOutKestrReport(document, content.pages);
            const double height = document.pageSize().height();
            const QList<PageEnd> ends = PageEnds(document);
            sheets = std::max(sheets, int(ends.size()));
            for (int page = 0; page < ends.size(); ++page) {
                SCOPED_TRACE(QString("aliases %1 rows %2 page %3")
                                 .arg(aliases)
                                 .arg(rows)
                                 .arg(page)
                                 .toStdString());
                ASSERT_TRUE(ends[page].last.isValid()) << "an empty sheet";
                EXPECT_EQ(ends[page].last.blockFormat().headingLevel(), 0)
                    << ends[page].last.text().toStdString();
                if (page + 1 < ends.size()) {
                    EXPECT_GT(ends[page].bottom, 0.75 * height);
                }
            }
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                    ++moved;
        }
    }
    EXPECT_GT(moved, 0) << "no length put a heading at the foot of a sheet";
    EXPECT_GE(sheets, 3);
}

// The report of a case like the shipped example, as a PDF reader shows it: its text fits on
// the first sheet, which does not end on a heading, and the plot follows.
TEST_F(KestrReportTest, PdfReportOfAShortCaseIsOneSheetOfTextAndThePlot) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    kase_->aliases()->SetAlias("dq_byte0_steps.csv", "kestr/dq_byte0_steps.csv", true);
    WriteRun("a");
    ASSERT_EQ(Load(QString(), 0), KestrResults::LoadStatus::Loaded);
    frame_.resize(900, 650);
    const QString pdf = dir_.filePath("report.pdf");
    ASSERT_TRUE(results_.reports()
                    .Start(pdf, kase_.get(), results_.tableModel(), true, &results_.plots())
                    .result())
        << lines_.join("");
    QProcess text;
    text.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(harlo::test::Ended(text));
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    ASSERT_EQ(pages.size(), 2) << pages.join("\n----\n").toStdString();
    const QStringList first = pages[0].split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(first.isEmpty());
    for (const char* heading : {"Data Channel Settings", "File Aliases", "Table ISI"})
        EXPECT_NE(first.last().trimmed(), heading);
    for (const char* shown : {"Data Channel Settings", "dq_byte0_steps.csv", "Table ISI", "EYE_W"})
        EXPECT_TRUE(pages[0].contains(shown)) << shown << "\n" << pages[0].toStdString();
    const QByteArray keep = qgetenv("KESTR_SHOT_DIR");
    if (!keep.isEmpty()) QFile::copy(pdf, QString::fromUtf8(keep) + "/report_short.pdf");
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
    // A second report waits for none: it is refused at once.
    EXPECT_FALSE(
        results_.reports()
            .Start(dir_.filePath("second.pdf"), kase_.get(), results_.tableModel(), true, nullptr)
            .result());
    EXPECT_FALSE(QFile::exists(dir_.filePath("second.pdf")));
    release.release(pool->maxThreadCount());
    for (auto& holder : holders) holder.waitForFinished();
    EXPECT_TRUE(report.result());
    EXPECT_TRUE(results_.reports().ready());
    EXPECT_EQ(Load(QString(), 1), KestrResults::LoadStatus::Loaded);
}

}  // namespace
}  // namespace kestr

namespace kestr {
namespace {

class KestrResultsPanelLoadTest : public KestrReportTest {
protected:
    KestrResults::Inputs Inputs() { return {&kase_, dir_.filePath("res"), &frame_}; }
    bool loaded_ = false;
};

TEST_F(KestrResultsPanelLoadTest, LoadColumnReloadsAndFallsBackToDefault) {
    WriteRun("a");
    // No results shown: only the debug line.
    results_.LoadChangedLoad(3, loaded_, Inputs());
    EXPECT_EQ(
        lines_,
        QStringList{"DEBUG: KestrSettingsPanel::onLoadChanged was called with load_num = 3\n"});
    EXPECT_EQ(results_.tableModel(), nullptr);

    results_.LoadChosenFile(dir_.filePath("res/a_ber_meas.dat"), loaded_, Inputs());
    ASSERT_TRUE(loaded_);
    results_.LoadChangedLoad(1, loaded_, Inputs());  // eye curves of load 1, no matrix
    EXPECT_TRUE(loaded_);
    EXPECT_EQ(results_.tableModel()->selectedLoad(), 1);

    // The file has loads 0 to 2 only: load 3 fails and the default load comes back.
    lines_.clear();
    results_.LoadChangedLoad(3, loaded_, Inputs());
    EXPECT_TRUE(loaded_);
    EXPECT_EQ(results_.tableModel()->selectedLoad(), 0);
    const QStringList expected{
        "DEBUG: KestrSettingsPanel::onLoadChanged was called with load_num = 3\n",
        "INFO: Loading results for load 3 ...\n",
        "ERROR: Corrupted Eye Measurements CSV File: '" + dir_.filePath("res/a_ber_meas.dat") +
            "', has no data for requested load = 3\n",
        "ERROR: Failed to populate result data.\n",
        "FATAL: Failed loading results for 3 load...\n",
        "INFO: Trying to load results for default load...\n"};
    EXPECT_EQ(lines_, expected);
}

TEST_F(KestrResultsPanelLoadTest, ChosenFileAndPickedMeasurementReportFailures) {
    WriteRun("a");
    const QString bad = WriteFile("res/b_ber_meas.dat", "ONLY\n1\n");  // one column, two limits
    results_.LoadChosenFile(bad, loaded_, Inputs());
    EXPECT_FALSE(loaded_);
    EXPECT_EQ(lines_.last(),
              "FATAL: Failed to populate results. The results might not match the project.\n");
    results_.LoadPickedMeasurement(bad, loaded_, Inputs());
    EXPECT_FALSE(loaded_);
    // One box naming the file; the log ends with the same failure below its reason.
    const QString failure = "The results of " + bad + " could not be loaded.";
    ASSERT_GE(lines_.size(), 3);
    EXPECT_EQ(lines_.mid(lines_.size() - 3),
              (QStringList{"ERROR: Failed to populate result data.\n", "ERROR: " + failure + "\n",
                           "FATAL: KESTR Results::" + failure + " The log says why.\n"}));
    results_.LoadPickedMeasurement(dir_.filePath("res/a_ber_meas.dat"), loaded_, Inputs());
    EXPECT_TRUE(loaded_);
    EXPECT_EQ(results_.resultFiles().size(), 2);
}

}  // namespace
}  // namespace kestr
