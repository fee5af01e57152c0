/*
 * Loads a comma-separated waveform into one vector per column, on demand: the queries call Parse
 * or ParseHeader themselves, and state_ lets repeated calls return at once after a success. A full
 * parse runs ReadLines, ReadHeader and ReadData in that order, because the header fixes the column
 * count that the data lines are checked against. A failed read ends in Clear, which forgets the
 * path as well, so SetFile has to name a file before another attempt can succeed.
 */
#include "framework/StepResponceFileCsv.h"

#include <cmath>

#include "framework/NumericHelpers.h"
#include "framework/RegularFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace harlo {

namespace {

QString AbsoluteNativePath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

StepResponceFileCsv::StepResponceFileCsv(std::shared_ptr<Logger> logger, QString path)
    : LoggableObject(std::move(logger)), path_(std::move(path)) {}

// Does not touch the disk: a missing or malformed file shows up only at the first read.
bool StepResponceFileCsv::SetFile(const QString& path) {
    if (AbsoluteNativePath(path) != path_) {
        // Must come before the assignment, because Clear empties path_.
        Clear();
        path_ = path;
    }
    return true;
}

bool StepResponceFileCsv::ReadLines(QStringList& lines) const {
    const RegularFileRead read = ReadRegularFile(path_, kMaxWaveformBytes);
    if (!read.ok()) return false;
    static const QRegularExpression lineBreak("[\r\n]");
    // Splitting at single characters handles both "\n" and "\r\n" endings: the empty part between
    // "\r" and "\n" is skipped, and blank lines vanish with it.
    lines = QString::fromUtf8(read.bytes).split(lineBreak, Qt::SkipEmptyParts);
    return true;
}

// A header without any signal name fails here: callers take a read header to mean that signal
// names are available.
bool StepResponceFileCsv::ReadHeader(const QStringList& lines) {
    // Kept so that a rejected header leaves the state as it was before the attempt.
    const int previous = state_;
    state_ = kReadingHeader;
    signalNames_.clear();
    // One header line and at least one sample line are required.
    if (lines.size() < 2) {
        state_ = previous;
        return false;
    }
    // Only the first name is tested for "time", so "Time,v1,v2" leaves v1 and v2 as the signals.
    QStringList names = lines.first().split(',', Qt::SkipEmptyParts);
    if (!names.isEmpty() && names.first().contains("time", Qt::CaseInsensitive))
        names.removeFirst();
    if (names.isEmpty()) {
        state_ = previous;
        return false;
    }
    signalNames_ = names;
    state_ = kHeaderRead;
    return true;
}

bool StepResponceFileCsv::ReadData(const QStringList& lines) {
    if (state_ != kHeaderRead) return false;
    data_.clear();
    state_ = kReadingData;
    // The extra column is time, which signalNames_ leaves out: two signals make three columns.
    const int columns = signalNames_.size() + 1;
    // Sized column by column: copies of one sized vector would share storage and copy it again
    // on the first write.
    data_.resize(columns);
    // The header takes one line, so four lines give three rows, and line i is stored in row i - 1.
    for (QVector<double>& column : data_) column.resize(lines.size() - 1);
    for (int i = 1; i < lines.size(); ++i) {
        // Polled once per line, so a cancel request takes effect before the next line is
        // converted.
        if (cancel_) {
            state_ = kCancelled;
            return false;
        }
        const int lineNumber = i + 1;
        const QStringList fields = lines[i].split(',', Qt::SkipEmptyParts);
        // Empty fields are dropped by the split, so with three columns expected "0.1,,2" yields
        // two fields and is rejected instead of shifting values into the wrong column.
        if (fields.size() != columns) {
            logger_->error()->Write(
                QString("StepResponceFileCsv: unrecognized format line: %2 %1 Number of data in "
                        "this sample: %3 which is different from %4.")
                    .arg(path_)
                    .arg(lineNumber)
                    .arg(fields.size())
                    .arg(columns));
            state_ = kHeaderRead;
            return false;
        }
        for (int k = 0; k < columns; ++k) {
            bool ok = false;
            data_[k][i - 1] = fields[k].toDouble(&ok);
            // "inf" and "nan" convert, but are no sample of a step response.
            if (!ok || !std::isfinite(data_[k][i - 1])) {
                logger_->error()->Write(
                    QString("StepResponceFileCsv: unrecognized format line: %2 %1. Failed to "
                            "convert to double '%3'")
                        .arg(path_)
                        .arg(lineNumber)
                        .arg(fields[k]));
                state_ = kHeaderRead;
                return false;
            }
        }
    }
    // Set only after the last line has converted; from here on Parse returns true without reading
    // the file again.
    state_ = kComplete;
    return true;
}

// Reads the file from the start even if ParseHeader has already succeeded, since the lines are not
// kept between calls. Both arguments are ignored.
bool StepResponceFileCsv::Parse(bool, ParseCallback) {
    if (state_ == kComplete) return true;
    if (path_.isEmpty()) {
        logger_->error()->Write("StepResponceFileCsv: no file was set.");
        return false;
    }
    bool result = false;
    // An exception during reading, such as a failed allocation, is turned into an ordinary
    // failure, so the cleanup below still runs.
    try {
        QStringList lines;
        if (ReadLines(lines)) {
            result = ReadHeader(lines);
            if (result) {
                result = ReadData(lines);
            } else {
                logger_->error()->Write(
                    QString("StepResponceFileCsv: unrecognized format %1").arg(path_));
            }
        }
    } catch (const std::exception&) {
        result = false;
    }
    if (!result) {
        // Logged before Clear, which would leave the message without a path.
        logger_->error()->Write(QString("Failed to parse %1\n").arg(path_));
        Clear();
    }
    return result;
}

bool StepResponceFileCsv::ParseHeader(bool, ParseCallback) {
    if (state_ == kHeaderRead || state_ == kComplete) return true;
    if (path_.isEmpty()) {
        logger_->error()->Write("StepResponceFileCsv: no file was set.");
        return false;
    }
    QStringList lines;
    bool result = false;
    if (ReadLines(lines)) {
        result = ReadHeader(lines);
        if (!result || signalNames_.size() <= 1) {
            logger_->error()->Write(
                QString("StepResponceFileCsv: unrecognized format %1").arg(path_));
        }
    }
    if (!result) {
        logger_->error()->Write(QString("StepResponceFile: failed to read file %1\n").arg(path_));
        Clear();
    }
    return result;
}

// May read the file: the answer comes from trying to parse the header, and a header already read
// makes it immediate.
bool StepResponceFileCsv::IsInvalid() {
    return !ParseHeader(false, &NoCallback);
}

bool StepResponceFileCsv::IsEmpty() {
    return IsInvalid();
}

QString StepResponceFileCsv::FileName() {
    return path_;
}

int StepResponceFileCsv::ColumnCount() {
    // The result can be ignored, since a failed parse here leaves data_ empty and the count
    // becomes 0. The count includes the time column.
    Parse(false, &NoCallback);
    return data_.size();
}

int StepResponceFileCsv::SampleCount() {
    Parse(false, &NoCallback);
    return data_.isEmpty() ? 0 : data_.first().size();
}

QStringList StepResponceFileCsv::SignalNames() {
    ParseHeader(false, &NoCallback);
    return signalNames_;
}

QList<double> StepResponceFileCsv::Times() {
    return Column(0);
}

QList<double> StepResponceFileCsv::Column(int index) {
    Parse(false, &NoCallback);
    // Index 0 is time and signals start at 1; an index out of range, or data that failed to load,
    // gives an empty list.
    if (index < 0 || index >= data_.size()) return {};
    const QVector<double>& column = data_[index];
    return QList<double>(column.cbegin(), column.cend());
}

QList<QPointF> StepResponceFileCsv::DecimatedCurve(int column, int points, double* firstX,
                                                   double* lastX, double* minY, double* maxY) {
    Parse(false, &NoCallback);
    // Column 0 is rejected because time serves as the x axis here. On this early return the output
    // values are not written.
    if (points == 0 || IsInvalid() || column < 1 || column >= data_.size()) return {};
    // Stands in for output pointers passed as null, so a caller may ask for only some of the four
    // values.
    double unused[4] = {};
    return DecimateCurve(data_[0], data_[column], points, firstX ? *firstX : unused[0],
                         lastX ? *lastX : unused[1], minY ? *minY : unused[2],
                         maxY ? *maxY : unused[3]);
}

void StepResponceFileCsv::Clear() {
    // A reset also withdraws a pending cancel request.
    cancel_ = false;
    state_ = kNothingRead;
    data_.clear();  // keeps the capacity for the next read
    signalNames_.clear();
    path_.clear();
}

}  // namespace harlo
