/*
 * Puts one object in front of two file readers: SetFile picks the reader, and the other calls are
 * passed on to it. Parsed data and parse state live in that reader; only path_ is kept here. While
 * no reader is set, parsing fails, the file counts as both invalid and empty, and the counts and
 * lists come back as zero or empty.
 */
#include "framework/StepResponceFile.h"

#include "framework/StepResponceFileCsv.h"
#include "framework/StepResponceFileTr0.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace harlo {

StepResponceFile::StepResponceFile(std::shared_ptr<Logger> logger, const QString& path)
    : LoggableObject(std::move(logger)) {
    // An empty path is accepted and leaves the object without a reader until SetFile succeeds.
    if (!path.isEmpty() && !SetFile(path)) {
        throw std::invalid_argument(QString("Non-existing or unknown step response format file %1")
                                        .arg(path)
                                        .toStdString());
    }
}

bool StepResponceFile::SetFile(const QString& path) {
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Dropping the reader here keeps a rejected new path from being answered with the previous
    // file's data.
    if (absolute != path_) {
        path_ = absolute;
        reader_.reset();
    }
    const QString suffix = QFileInfo(path).suffix();
    // The match is case-sensitive and uses the text after the last dot: "run.1.tr0" gives "tr0",
    // while "run.CSV" gets no reader. Setting the same path again also builds a fresh reader, so
    // the file is parsed anew.
    if (suffix == "csv") {
        reader_ = std::make_shared<StepResponceFileCsv>(logger_, path);
    } else if (suffix == "tr0") {
        reader_ = std::make_shared<StepResponceFileTr0>(logger_, path);
    }
    return reader_ != nullptr;
}

bool StepResponceFile::Parse(bool flag, ParseCallback callback) {
    return reader_ ? reader_->Parse(flag, std::move(callback)) : false;
}

bool StepResponceFile::ParseHeader(bool flag, ParseCallback callback) {
    return reader_ ? reader_->ParseHeader(flag, std::move(callback)) : false;
}

bool StepResponceFile::IsInvalid() {
    return reader_ ? reader_->IsInvalid() : true;
}

bool StepResponceFile::IsEmpty() {
    return reader_ ? reader_->IsEmpty() : true;
}

QString StepResponceFile::FileName() {
    return path_;
}

int StepResponceFile::ColumnCount() {
    return reader_ ? reader_->ColumnCount() : 0;
}

int StepResponceFile::SampleCount() {
    return reader_ ? reader_->SampleCount() : 0;
}

QStringList StepResponceFile::SignalNames() {
    return reader_ ? reader_->SignalNames() : QStringList();
}

QList<double> StepResponceFile::Times() {
    return reader_ ? reader_->Times() : QList<double>();
}

QList<double> StepResponceFile::Column(int index) {
    return reader_ ? reader_->Column(index) : QList<double>();
}

QList<QPointF> StepResponceFile::DecimatedCurve(int column, int points, double* firstX,
                                                double* lastX, double* minY, double* maxY) {
    // Without a reader the four output values are left unwritten.
    if (!reader_) return {};
    return reader_->DecimatedCurve(column, points, firstX, lastX, minY, maxY);
}

}  // namespace harlo
