#pragma once

#include "framework/Logger.h"

#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QTextDocument;

namespace kestr {

class KestrData;
class KestrPlots;
class KestrResultTableModel;

// Everything one report prints, made on the GUI thread and never changed afterwards, so the
// writer task shares nothing with the window.
struct KestrReportContent {
    QStringList pages;  // complete HTML documents: the case pages, then the result page
    QImage plot;        // null without a plot
    // The result page tells the reader the plot is on the next page.
    bool plotOnNextPage = false;
};

// Case pages, result page and plot image; false with the message when there is nothing to
// print or the results are not shown.
bool PrepareKestrReport(const KestrData* kase, const KestrResultTableModel* table,
                        bool resultsShown, const KestrPlots* plots,
                        const std::shared_ptr<harlo::Logger>& logger, KestrReportContent& content);

// The HTML page's width on the A4 sheet at the report's layout resolution (the sheet less
// its margins); the report is laid out to it.
double KestrReportTextWidth();
// The area of one sheet at that resolution.
QSizeF KestrReportPageSize();
// The pages' bodies as one document paginated to the sheet, as the writer prints it: the
// sheets fill up, and a heading never ends a sheet while what it heads begins the next.
void LayOutKestrReport(QTextDocument& document, const QStringList& pages);

// Writes the pages and the plot into an A4 PDF; any thread.
bool WriteKestrReport(const KestrReportContent& content, const QString& file,
                      const std::shared_ptr<harlo::Logger>& logger);

// Opens a written report with the desktop's program for PDF files.
using KestrReportOpener = std::function<void(const QString& file)>;
KestrReportOpener DesktopReportOpener();

// Writes a report on the global thread pool. The ready flag is false while a report is being
// written; result loading checks it and refuses as "busy".
class KestrReportTask {
public:
    explicit KestrReportTask(std::shared_ptr<harlo::Logger> logger,
                             KestrReportOpener opener = DesktopReportOpener());

    bool ready() const { return ready_->load(); }
    void setOpener(KestrReportOpener opener) { opener_ = std::move(opener); }

    // Prepares on the calling (GUI) thread and starts the writer; the future's result is the
    // outcome. A refused preparation gives a finished future holding false.
    QFuture<bool> Start(const QString& file, const KestrData* kase,
                        const KestrResultTableModel* table, bool resultsShown,
                        const KestrPlots* plots);

private:
    std::shared_ptr<harlo::Logger> logger_;
    KestrReportOpener opener_;
    // Shared with the running task, so the task may outlive this object.
    std::shared_ptr<std::atomic<bool>> ready_;
};

}  // namespace kestr
