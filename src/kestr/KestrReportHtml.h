#pragma once

#include <QString>

namespace kestr {

// The head that starts every report page: version banner and the current local time.
QString KestrReportHead();

// The path with its suffix replaced by "pdf" (proj.harloe -> proj.pdf, same folder).
QString reportFileName(const QString& path);

}  // namespace kestr
