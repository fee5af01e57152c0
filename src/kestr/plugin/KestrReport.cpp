#include "kestr/plugin/KestrReport.h"

#include "framework/EnterExitGuard.h"
#include "kestr/KestrData.h"
#include "kestr/KestrReportHtml.h"
#include "kestr/KestrResultTableModel.h"
#include "kestr/plugin/BerPlot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFutureInterface>
#include <QMetaObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace kestr {

namespace {

constexpr int kResolution = 600;
constexpr int kHtmlScale = 6;  // HTML laid out at 100 dots per inch, printed at 600

void ApplyReportLayout(QPdfWriter& writer) {
    writer.setCreator(QStringLiteral("HARLO"));
    writer.setTitle(QStringLiteral("KESTR Report"));
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(writer.pageLayout().margins(QPageLayout::Millimeter),
                          QPageLayout::Millimeter);
}

// The page area the report paints into, in device pixels.
QSize ReportPageSize() {
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    ApplyReportLayout(writer);
    return QSize(writer.width(), writer.height());
}

// A future that already holds its result; nothing goes to the pool.
QFuture<bool> Finished(bool result) {
    QFutureInterface<bool> done;
    done.reportStarted();
    done.reportResult(result);
    done.reportFinished();
    return done.future();
}

}  // namespace

double KestrReportTextWidth() {
    return double(ReportPageSize().width()) / kHtmlScale;
}

void LayOutKestrReportPage(QTextDocument& document, const QString& html) {
    document.setHtml(html);
    // Every table spans the page, whatever width its HTML asks for.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat format = table->format();
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
    }
    // adjustSize would shrink the page to an "ideal" width that breaks table words.
    document.setTextWidth(KestrReportTextWidth());
}

bool PrepareKestrReport(const KestrData* kase, const KestrResultTableModel* table,
                        bool resultsShown, const KestrPlots* plots,
                        const std::shared_ptr<harlo::Logger>& logger, KestrReportContent& content) {
    const int load = table ? table->selectedLoad() : 0;
    content.pages = kase ? kase->ReportPages(load) : QStringList();
    if (content.pages.isEmpty()) {
        logger->error()->Write(QStringLiteral("No report was created.\n"));
        return false;
    }
    if (!resultsShown || !table) {
        logger->error()->Write(
            QStringLiteral("Results are not ready. The report wasn't generated.\n"));
        return false;
    }
    QString page = KestrReportHead() + table->toHtml();
    if (load > 0)
        page += QStringLiteral("<p>The graph on next page matches the data for selected %1</p>")
                    .arg(QStringLiteral("Load %1").arg(load));
    content.pages << page + QStringLiteral("</html>");
    if (plots && plots->plotWidget()) {
        // A fifth of the print resolution: a screen-sized image whose text stays readable.
        const QSize page = ReportPageSize();
        content.plot = plots->RenderToImage(QSize(page.width() / 5, page.height() / 10));
    }
    return true;
}

bool WriteKestrReport(const KestrReportContent& content, const QString& file,
                      const std::shared_ptr<harlo::Logger>& logger) {
    QPdfWriter writer(file);
    ApplyReportLayout(writer);
    QPainter painter;
    if (!painter.begin(&writer)) {
        logger->error()->Write(QStringLiteral("Can not write the report file %1\n")
                                   .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // A page taller than the paper goes on over more sheets.
    const double pageWidth = double(writer.width()) / kHtmlScale;
    const double pageHeight = double(writer.height()) / kHtmlScale;
    bool first = true;
    for (const QString& html : content.pages) {
        QTextDocument document;
        LayOutKestrReportPage(document, html);
        const double height = document.size().height();
        for (double top = 0; first || top < height; top += pageHeight) {
            if (!first) writer.newPage();
            first = false;
            painter.setTransform(QTransform::fromScale(kHtmlScale, kHtmlScale));
            painter.translate(0, -top);
            document.drawContents(&painter, QRectF(0, top, pageWidth, pageHeight));
        }
    }
    if (!content.plot.isNull()) {
        writer.newPage();
        painter.resetTransform();
        painter.drawImage(QRect(0, 0, writer.width(), writer.height() / 2), content.plot);
    }
    const bool ok = painter.end();
    if (!ok) {
        logger->error()->Write(QStringLiteral("Can not write the report file %1\n")
                                   .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    logger->info()->Write(QStringLiteral("The report file %1 has been successfully generated.\n")
                              .arg(QDir::toNativeSeparators(file)));
    return true;
}

KestrReportOpener DesktopReportOpener() {
    return [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
}

KestrReportTask::KestrReportTask(std::shared_ptr<harlo::Logger> logger, KestrReportOpener opener)
    : logger_(std::move(logger)),
      opener_(std::move(opener)),
      ready_(std::make_shared<std::atomic<bool>>(true)) {}

QFuture<bool> KestrReportTask::Start(const QString& file, const KestrData* kase,
                                     const KestrResultTableModel* table, bool resultsShown,
                                     const KestrPlots* plots) {
    bool expected = true;
    if (!ready_->compare_exchange_strong(expected, false)) {
        logger_->error()->Write(
            QStringLiteral("Can't show results while other tasks are running. Try later.\n"));
        return Finished(false);
    }
    logger_->info()->Write(QStringLiteral(
        "Most of functionality will be unavailable till report generation is finished!\n"));
    auto content = std::make_shared<KestrReportContent>();
    if (!PrepareKestrReport(kase, table, resultsShown, plots, logger_, *content)) {
        ready_->store(true);
        return Finished(false);
    }
    auto ready = ready_;
    auto logger = logger_;
    auto opener = opener_;
    return QtConcurrent::run([content, file, ready, logger, opener] {
        EnterExitGuard guard([] {}, [ready] { ready->store(true); });
        if (!WriteKestrReport(*content, file, logger)) return false;
        // The desktop opener belongs to the GUI thread.
        if (opener && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [opener, file] { opener(file); },
                Qt::QueuedConnection);
        return true;
    });
}

}  // namespace kestr
