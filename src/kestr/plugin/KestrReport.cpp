#include "kestr/plugin/KestrReport.h"

#include "framework/EnterExitGuard.h"
#include "kestr/KestrData.h"
#include "kestr/KestrReportHtml.h"
#include "kestr/KestrResultTableModel.h"
#include "kestr/plugin/BerPlot.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFutureInterface>
#include <QMetaObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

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

QSizeF KestrReportPageSize() {
    const QSize page = ReportPageSize();
    return QSizeF(double(page.width()) / kHtmlScale, double(page.height()) / kHtmlScale);
}

namespace {

// Every table spans the page, whatever width its HTML asks for, and a table that goes on over
// a page break repeats its header row there.
void SpanTables(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat format = table->format();
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setHeaderRowCount(1);
        table->setFormat(format);
    }
}

// A block never straddles a sheet's edge, so its middle says which sheet holds it (its top may
// lie a rounding error above the edge).
int PageOf(const QTextDocument& document, const QTextBlock& block) {
    const double height = document.pageSize().height();
    return int(document.documentLayout()->blockBoundingRect(block).center().y() / height);
}

bool StartsSheet(const QTextBlock& block) {
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

bool IsHeading(const QTextBlock& block) {
    return block.blockFormat().headingLevel() > 0;
}

// The first heading that ends its page while what it heads begins on the next (and that does
// not already start a sheet), or an invalid block.
QTextBlock HeadingLeftAlone(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!IsHeading(block) || StartsSheet(block)) continue;
        const QTextBlock next = block.next();
        if (next.isValid() && PageOf(document, next) > PageOf(document, block)) return block;
    }
    return QTextBlock();
}

}  // namespace

void LayOutKestrReport(QTextDocument& document, const QStringList& pages) {
    // One flow: the sheets fill up, and a heading is followed by what it heads.
    QString html;
    for (const QString& page : pages) {
        const int head = page.indexOf(QLatin1String("</head>"));
        const int end = page.lastIndexOf(QLatin1String("</html>"));
        if (head < 0 || end < head) continue;
        if (html.isEmpty()) html = page.left(head + 7);
        html += page.mid(head + 7, end - head - 7);
    }
    document.setHtml(html + QStringLiteral("</html>"));
    SpanTables(document);
    // The sheet's width, not adjustSize's "ideal" one, which breaks table words.
    document.setPageSize(KestrReportPageSize());
    // A heading left alone at the bottom of a sheet starts the next one, with the headings
    // right before it; each pass moves one group, so the passes end.
    for (int pass = 0; pass < document.blockCount(); ++pass) {
        QTextBlock heading = HeadingLeftAlone(document);
        if (!heading.isValid()) break;
        while (heading.previous().isValid() && IsHeading(heading.previous()) &&
               PageOf(document, heading.previous()) == PageOf(document, heading))
            heading = heading.previous();
        if (StartsSheet(heading)) break;
        QTextBlockFormat format = heading.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(heading).setBlockFormat(format);
    }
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
    content.plotOnNextPage = load > 0;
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
    QTextDocument document;
    LayOutKestrReport(document, content.pages);
    const QSizeF page = document.pageSize();
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0) writer.newPage();
        const double top = index * page.height();
        painter.setTransform(QTransform::fromScale(kHtmlScale, kHtmlScale));
        painter.translate(0, -top);
        document.drawContents(&painter, QRectF(0, top, page.width(), page.height()));
    }
    if (!content.plot.isNull()) {
        // The plot takes half a sheet: below the last text when it fits there and the text
        // does not send the reader to the next page, else on a sheet of its own.
        const int plotHeight = writer.height() / 2;
        const int gap = writer.height() / 40;
        const int used =
            int(std::ceil((document.size().height() - (pages - 1) * page.height()) * kHtmlScale));
        int top = used + gap;
        if (content.plotOnNextPage || top + plotHeight > writer.height()) {
            writer.newPage();
            top = 0;
        }
        painter.resetTransform();
        painter.drawImage(QRect(0, top, writer.width(), plotHeight), content.plot);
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
