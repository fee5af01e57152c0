/*
 * Declares the text reader, which is also the base of the .tr0 reader: the queries work on the
 * protected members below, and a derived class fills these through its own Parse and ParseHeader.
 */
#pragma once

#include "framework/IStepResponceFile.h"
#include "framework/LoggableObject.h"

#include <QVector>

#include <atomic>

namespace harlo {

// Step response from a comma-separated text file: a header line of names, then one line of
// numbers per sample.
class StepResponceFileCsv : public IStepResponceFile, public LoggableObject {
public:
    // A successful parse passes through kHeaderRead to kComplete. ParseHeader returns early in
    // either of these two states, Parse only in kComplete.
    enum State {
        kNothingRead = 0,
        kReadingHeader,
        kHeaderRead,
        kReadingData,
        kCancelled,
        kComplete
    };

    StepResponceFileCsv(std::shared_ptr<Logger> logger, QString path);
    ~StepResponceFileCsv() override = default;

    bool SetFile(const QString& path) override;
    bool Parse(bool flag, ParseCallback callback) override;
    bool ParseHeader(bool flag, ParseCallback callback) override;
    bool IsInvalid() override;
    bool IsEmpty() override;
    QString FileName() override;
    int ColumnCount() override;
    int SampleCount() override;
    QStringList SignalNames() override;
    QList<double> Times() override;
    QList<double> Column(int index) override;
    QList<QPointF> DecimatedCurve(int column, int points, double* firstX, double* lastX,
                                  double* minY, double* maxY) override;

    // Virtual so that a derived class can reset its own header fields when SetFile or a failed
    // parse clears the object.
    virtual void Clear();

protected:
    static void NoCallback(bool) {}

    // Column 0 holds time; column k holds the signal named signalNames_[k - 1].
    QVector<QVector<double>> data_;
    QStringList signalNames_;
    // Empty means no file is set, which is also the state after Clear.
    QString path_;
    std::atomic<bool> cancel_{false};  // the one member another thread may write
    int state_ = kNothingRead;

private:
    bool ReadLines(QStringList& lines) const;
    bool ReadHeader(const QStringList& lines);
    bool ReadData(const QStringList& lines);
};

}  // namespace harlo
