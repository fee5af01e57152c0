#include "framework/StepResponceFileTr0.h"

#include "framework/Tr0RecordStream.h"

#include <QRegularExpression>

#include <stdexcept>
#include <vector>

namespace harlo {

namespace {

constexpr int kFixedHeaderSize = 264;
constexpr qint32 kMaxBlockValues = 500000000;
const QByteArray kHeaderEndMarker = "$&%#    ";
// The simulator closes the data with 1e30.
constexpr double kEndValueThreshold = 9e29;

// A header integer: decimal digits with blanks around them; anything else reads as 0.
int HeaderInt(const QByteArray& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

StepResponceFileTr0::StepResponceFileTr0(std::shared_ptr<Logger> logger, QString path)
    : StepResponceFileCsv(std::move(logger), std::move(path)) {}

StepResponceFileTr0::~StepResponceFileTr0() = default;

void StepResponceFileTr0::Clear() {
    StepResponceFileCsv::Clear();
    postVersion_.clear();
    title_.clear();
    date_.clear();
    time_.clear();
    textField_.clear();
    countA_ = countB_ = sweep_ = countC_ = columns_ = 0;
    headerNames_.clear();
    lastBlockEnd_.clear();
}

bool StepResponceFileTr0::Parse(bool, ParseCallback) {
    if (state_ == kComplete) return true;
    postVersion_.clear();
    QFile file(path_);
    if (path_.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        logger_->error()->Write(QString("StepResponceFile: failed to read file '%1'\n").arg(path_));
        return false;
    }
    bool result = false;
    try {
        Tr0RecordStream stream(file);
        result = ReadHeaderBlocks(stream) && ReadDataBlocks(stream);
    } catch (const std::exception&) {
        result = false;
    }
    if (!result) {
        logger_->error()->Write(QString("Failed to parse %1.\n").arg(path_));
        Clear();
    }
    return result;
}

bool StepResponceFileTr0::ParseHeader(bool, ParseCallback) {
    if (state_ == kHeaderRead || state_ == kComplete) return true;
    if (path_.isEmpty()) {
        logger_->error()->Write("StepResponceFileCsv: no file was set.");
        return false;
    }
    postVersion_.clear();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        logger_->error()->Write(QString("StepResponceFile: failed to read file %1\n").arg(path_));
        return false;
    }
    try {
        Tr0RecordStream stream(file);
        return ReadHeaderBlocks(stream);
    } catch (const std::exception&) {
        return false;
    }
}

bool StepResponceFileTr0::ReportCorrupted(int previousState) {
    logger_->error()->Write(
        QString("StepResponceFileTr0: Data file is corrupted. Failed to parse file %1").arg(path_));
    state_ = previousState;
    return false;
}

void StepResponceFileTr0::TakeFirstBlockFields(const QByteArray& payload) {
    countA_ = HeaderInt(payload.mid(12, 4) + payload.mid(0, 4));
    countB_ = HeaderInt(payload.mid(4, 4));
    countC_ = HeaderInt(payload.mid(8, 4));
    postVersion_ = QString::fromLatin1(payload.mid(16, 8));
    title_ = QString::fromLatin1(payload.mid(24, 64));
    date_ = QString::fromLatin1(payload.mid(88, 10));
    time_ = QString::fromLatin1(payload.mid(98, 14));
    textField_ = QString::fromLatin1(payload.mid(112, 72));
    sweep_ = HeaderInt(payload.mid(184, 80));
    columns_ = countA_ + countB_;
}

bool StepResponceFileTr0::ReadHeaderBlocks(Tr0RecordStream& stream) {
    const int previous = state_;
    state_ = kReadingHeader;
    signalNames_.clear();

    QByteArray headerText;
    qint64 headerSize = 0;
    bool firstBlock = true;
    while (stream.Ok()) {
        if (cancel_) {
            state_ = kCancelled;
            return false;
        }
        qint32 record[4] = {};
        stream.ReadInts(record, 4);
        // The byte order is probed on the first block only: the leading integer is always 4.
        if (firstBlock && record[0] != 4 && stream.Ok()) {
            stream.Restart(true);
            stream.ReadInts(record, 4);
        }
        if (record[0] != 4 || !stream.Ok()) {
            logger_->error()->Write(
                QString("StepResponceFileTr0: Data file not formatted for this OS. Failed to parse "
                        "file %1")
                    .arg(path_));
            state_ = previous;
            return false;
        }
        // A payload size beyond the end of the file is corrupt; checked before it is allocated.
        const qint32 payloadSize = record[3];
        if (payloadSize < kFixedHeaderSize || payloadSize > stream.Remaining()) {
            return ReportCorrupted(previous);
        }
        const QByteArray payload = stream.ReadBytes(payloadSize);
        if (payload.size() < kFixedHeaderSize) return ReportCorrupted(previous);
        qint32 trailer = 0;
        stream.ReadInts(&trailer, 1);
        headerSize += payloadSize;
        headerText.append(payload);
        if (firstBlock) TakeFirstBlockFields(payload);
        firstBlock = false;
        lastBlockEnd_ = payload.right(kHeaderEndMarker.size());
        if (payload.size() == payloadSize && lastBlockEnd_ == kHeaderEndMarker) break;
    }

    // Names sit between the per-column fields and the last 9 characters (a blank and the end
    // marker). A column count that is not positive leaves no data to read.
    const qint64 namesStart = kFixedHeaderSize + 8LL * columns_;
    const qint64 namesLength = headerSize - (8LL * columns_ + kFixedHeaderSize + 9);
    if (columns_ <= 0 || namesLength <= 0) return ReportCorrupted(previous);
    static const QRegularExpression whiteSpace("\\s+");
    static const QRegularExpression voltageWrapper("[Vv]\\(|\\)");
    QString names = QString::fromLatin1(headerText.mid(namesStart, namesLength)).trimmed();
    names = names.split(whiteSpace).join(',');
    names.remove(voltageWrapper);
    names.remove("time,", Qt::CaseInsensitive);
    headerNames_ = names.split(',', Qt::SkipEmptyParts);
    if (headerNames_.isEmpty()) {
        state_ = previous;
        return false;
    }
    signalNames_ = headerNames_;
    state_ = kHeaderRead;
    return true;
}

bool StepResponceFileTr0::ReadDataBlocks(Tr0RecordStream& stream) {
    if (state_ != kHeaderRead) return false;
    data_.clear();
    state_ = kReadingData;
    if (stream.Size() <= 3) {
        logger_->error()->Write(
            QString("StepResponceFileTr0::ParseAndFill file %1 is too small.\n").arg(path_));
        return false;
    }
    // Values are single precision unless the post version names the 2001 format.
    if (postVersion_.contains("2001")) {
        std::vector<double> values;
        return ReadValueSequence(stream, values) && FillColumns(values);
    }
    std::vector<float> values;
    return ReadValueSequence(stream, values) && FillColumns(values);
}

// Gathers the values of all data blocks, the end value included, into one buffer sized once
// from the file size. Every declared count is checked against that buffer before any read, so a
// corrupt count cannot make the reader allocate. Data that stop before the end value are a
// truncated file and fail, rather than pass as a shorter result.
template <typename T>
bool StepResponceFileTr0::ReadValueSequence(Tr0RecordStream& stream, std::vector<T>& values) {
    const auto prematureEnd = [this] {
        logger_->warning()->Write(QString("StepResponceFileTr0::parseTr0File %1 is corrupted. "
                                          "Premature end of file was found")
                                      .arg(path_));
        return false;
    };
    const auto cantParse = [this] {
        logger_->error()->Write(
            QString("StepResponceFileTr0::parseTr0File %1 is corrupted, can't parse.\n").arg(path_));
        return false;
    };

    // The file size bounds the number of values it can hold.
    std::vector<T> buffer(static_cast<size_t>((stream.Size() + sizeof(T) - 1) / sizeof(T)));
    size_t used = 0;
    for (;;) {
        if (!stream.Ok()) return prematureEnd();
        if (cancel_) {
            state_ = kCancelled;
            return false;
        }
        qint32 record[4] = {};
        if (stream.ReadInts(record, 4) < 2 || record[1] < 1) return prematureEnd();
        const qint32 count = record[1];
        if (count > kMaxBlockValues || static_cast<size_t>(count) > buffer.size() - used) {
            return cantParse();
        }
        const qint64 got = stream.ReadValues(buffer.data() + used, count);
        used += static_cast<size_t>(got);
        if (got < count) return prematureEnd();
        qint32 trailer = 0;
        stream.ReadInts(&trailer, 1);
        if (buffer[used - 1] > kEndValueThreshold) break;
    }
    buffer.resize(used);
    values.swap(buffer);
    return true;
}

// Cuts the value sequence into columns: V values per sample, time first.
template <typename T>
bool StepResponceFileTr0::FillColumns(const std::vector<T>& values) {
    const qint64 count = static_cast<qint64>(values.size());
    const qint64 columns = columns_;
    qint64 start = 0;
    qint64 end = 0;
    if (sweep_ > 0) {
        start = countC_ - 1;
        end = count - countC_;
    } else {
        end = columns * (count / columns);
    }
    if (start > end || end >= count || start < 0 || end < 0) {
        throw std::logic_error("bad initialization fot VectorSlice");
    }
    if (postVersion_.contains("2013")) {
        logger_->error()->Write(QString("StepResponceFileTr0::ParseAndFill file %1 contains HSPICE "
                                        "POST_VERSION 2013 is not supported for plotting\n")
                                    .arg(path_));
        state_ = kHeaderRead;
        return false;
    }
    const qint64 rows = (end - start + 1) / columns;
    data_ = QVector<QVector<double>>(columns_, QVector<double>(static_cast<int>(rows)));
    for (int c = 0; c < columns_; ++c) {
        double* column = data_[c].data();
        const T* source = values.data() + start + c;
        for (qint64 r = 0; r < rows; ++r) column[r] = static_cast<double>(source[r * columns]);
    }
    state_ = kComplete;
    return true;
}

}  // namespace harlo
