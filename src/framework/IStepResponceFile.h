#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

namespace harlo {

// A table of sampled waveforms over time: column 0 is time, the others are signals.
// Readers work synchronously; the flag and callback of the parse calls are accepted for callers
// that pass them and are otherwise unused.
class IStepResponceFile {
public:
    using ParseCallback = std::function<void(bool)>;

    virtual ~IStepResponceFile() = default;

    virtual bool SetFile(const QString& path) = 0;
    virtual bool Parse(bool flag, ParseCallback callback) = 0;
    virtual bool ParseHeader(bool flag, ParseCallback callback) = 0;
    virtual bool IsInvalid() = 0;
    virtual bool IsEmpty() = 0;
    virtual QString FileName() = 0;
    virtual int ColumnCount() = 0;
    virtual int SampleCount() = 0;
    virtual QStringList SignalNames() = 0;
    virtual QList<double> Times() = 0;
    virtual QList<double> Column(int index) = 0;
    virtual QList<QPointF> DecimatedCurve(int column, int points, double* firstX, double* lastX,
                                          double* minY, double* maxY) = 0;
};

}  // namespace harlo
