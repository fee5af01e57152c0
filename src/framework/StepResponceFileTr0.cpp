#include "framework/StepResponceFileTr0.h"

#include "framework/RegularFileRead.h"
#include "framework/Tr0RecordStream.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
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
    QFile file;
    const QString problem = OpenRegularFile(file, path_, kMaxWaveformBytes,
                                            QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!problem.isEmpty()) {
        logger_->error()->Write(QString("StepResponceFile: failed to read file '%1'\n").arg(path_));
        if (QFileInfo::exists(path_)) logger_->error()->Write(path_ + ": " + problem + ".\n");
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
    QFile file;
    const QString problem = OpenRegularFile(file, path_, kMaxWaveformBytes);
    if (!problem.isEmpty()) {
        logger_->error()->Write(QString("StepResponceFile: failed to read file %1\n").arg(path_));
        if (QFileInfo::exists(path_)) logger_->error()->Write(path_ + ": " + problem + ".\n");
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
    // A swept file names its sweep parameters after the signals; they are not columns.
    if (sweep_ > 0 && headerNames_.size() > columns_ - 1) {
        headerNames_ = headerNames_.mid(0, std::max(columns_ - 1, 0));
    }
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
    // Such files end their records without the end value, so the version is judged before the
    // data's end would be.
    if (postVersion_.contains("2013")) {
        logger_->error()->Write(QString("StepResponceFileTr0::ParseAndFill file %1 contains HSPICE "
                                        "POST_VERSION 2013 is not supported for plotting\n")
                                    .arg(path_));
        data_.clear();
        state_ = kHeaderRead;
        return false;
    }
    // Values are single precision unless the post version names the 2001 format.
    return postVersion_.contains("2001") ? ReadColumns<double>(stream) : ReadColumns<float>(stream);
}

// Reads the values of all data blocks, up to and including the end value, and deals them out
// to the columns as they arrive: sample r of column c is the value at sequence index r·V + c.
//
// A swept file holds one run per sweep: the C sweep-parameter values, the samples, then the end
// value where the next sample's time would stand. The first sweep is kept; the later ones are
// only counted.
//
// The file size bounds the number of values, so the columns are sized once from it; every
// declared block count is checked against that bound and against the bytes left in the file
// before anything is allocated for it. Data that stop before the end value are a truncated
// file and fail, rather than pass as a shorter result.
template <typename T>
bool StepResponceFileTr0::ReadColumns(Tr0RecordStream& stream) {
    const auto prematureEnd = [this] {
        logger_->warning()->Write(QString("StepResponceFileTr0::parseTr0File %1 is corrupted. "
                                          "Premature end of file was found")
                                      .arg(path_));
        return false;
    };
    const auto cantParse = [this] {
        logger_->error()->Write(
            QString("StepResponceFileTr0::parseTr0File %1 is corrupted, can't parse.\n")
                .arg(path_));
        return false;
    };

    const bool swept = sweep_ > 0;
    // A swept file without sweep parameters has no window to take.
    if (swept && countC_ < 1) throw std::logic_error("bad initialization fot VectorSlice");
    const qint64 columns = columns_;
    const qint64 parameters = swept ? countC_ : 0;
    const qint64 capacity = (stream.Size() + qint64(sizeof(T)) - 1) / qint64(sizeof(T));
    const qint64 rowCapacity = capacity / columns + 1;
    if (rowCapacity > std::numeric_limits<int>::max()) return cantParse();
    std::vector<double*> targets;
    data_.resize(columns_);
    for (QVector<double>& column : data_) {
        column.resize(static_cast<int>(rowCapacity));
        targets.push_back(column.data());
    }

    std::vector<T> block;
    qint64 count = 0;          // values in the sequence so far
    qint64 skip = parameters;  // sweep-parameter values still to pass over
    qint64 row = 0;            // rows of the first sweep
    qint64 column = 0;
    qint64 sweeps = 0;   // complete sweeps seen
    bool ended = false;  // the first sweep (or the only run) has reached its end value
    for (;;) {
        if (!stream.Ok()) {
            if (ended) break;
            return prematureEnd();
        }
        if (cancel_) {
            state_ = kCancelled;
            return false;
        }
        qint32 record[4] = {};
        if (stream.ReadInts(record, 4) < 2 || record[1] < 1) {
            if (ended) break;
            return prematureEnd();
        }
        const qint32 declared = record[1];
        if (declared > kMaxBlockValues || declared > capacity - count) return cantParse();
        if (declared * qint64(sizeof(T)) > stream.Remaining()) {
            if (ended) break;
            return prematureEnd();
        }
        if (block.size() < size_t(declared)) block.resize(size_t(declared));
        if (stream.ReadValues(block.data(), declared) < declared) {
            if (ended) break;
            return prematureEnd();
        }
        qint32 trailer = 0;
        stream.ReadInts(&trailer, 1);
        count += declared;
        if (!swept) {
            for (qint32 i = 0; i < declared; ++i) {
                targets[column][row] = static_cast<double>(block[i]);
                if (++column == columns) {
                    column = 0;
                    ++row;
                }
            }
            if (block[declared - 1] > kEndValueThreshold) break;
            continue;
        }
        for (qint32 i = 0; i < declared; ++i) {
            const double value = static_cast<double>(block[i]);
            if (skip > 0) {
                --skip;
                continue;
            }
            if (column == 0 && value > kEndValueThreshold) {
                ++sweeps;
                ended = true;
                skip = parameters;
                continue;
            }
            if (!ended) targets[column][row] = value;
            if (++column == columns) {
                column = 0;
                if (!ended) ++row;
            }
        }
    }

    if (swept) {
        if (row < 1) throw std::logic_error("bad initialization fot VectorSlice");
        logger_->info()->Write(
            QString("StepResponceFileTr0: %1 holds %2 sweeps; sweep 1 is read.\n")
                .arg(path_)
                .arg(sweeps));
        for (QVector<double>& samples : data_) samples.resize(static_cast<int>(row));
        state_ = kComplete;
        return true;
    }
    const qint64 end = columns * (count / columns);
    if (end >= count || end < 0) throw std::logic_error("bad initialization fot VectorSlice");
    const int rows = static_cast<int>((end + 1) / columns);
    for (QVector<double>& samples : data_) samples.resize(rows);
    state_ = kComplete;
    return true;
}

}  // namespace harlo
