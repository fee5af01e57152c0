#pragma once

#include <QString>

namespace harlo {

// Sends one usage text from the window: on a pool task that nobody waits for, or to the sink
// installed with MainWindow::SetUsageReportSink.
void ReportWindowUsage(const QString& text);

}  // namespace harlo
