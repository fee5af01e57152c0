#pragma once

#include "framework/LoggableObject.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

namespace kestr {

// Names of the plot files that lie next to one "_ber_meas.dat" result (folder, result name).
QString PdaEyeFilePath(const QString& folder, const QString& name);
QString OsUsEyeFilePath(const QString& folder, const QString& name);
// Base name of the BER matrix of a zero-based load; the first load falls back to the name
// without a load suffix when its own axes file is missing.
QString BerMatrixBaseName(const QString& folder, const QString& name, int loadIndex);

// Upper and lower eye reference-voltage curves of one load; shared with the item drawing them.
class UpDnPlotData : public QObject, public harlo::LoggableObject {
public:
    struct Row {
        double x;
        double up;
        double dn;
    };

    explicit UpDnPlotData(std::shared_ptr<harlo::Logger> logger)
        : harlo::LoggableObject(std::move(logger)) {}

    // False (rows unchanged) when the file has no data or no columns for the load.
    bool LoadFromFile(const QString& path, int loadIndex);
    double MaxX() const;
    virtual void Clear() { rows_.clear(); }
    const QVector<Row>& rows() const { return rows_; }

private:
    QVector<Row> rows_;
};

// log10 BER over an x/y grid, read from a text axes file and a binary values file. Not changed
// after a load, so the colour-map tiles may read it from several threads at once.
class BerGradientPlotData : public harlo::LoggableObject {
public:
    explicit BerGradientPlotData(std::shared_ptr<harlo::Logger> logger)
        : harlo::LoggableObject(std::move(logger)) {}

    bool LoadFromFile(const QString& axesPath, const QString& valuesPath);

    // Bilinear interpolation; outside the axes the nearest edge holds.
    double Value(double x, double y) const;
    double Value_(int i, int j) const;

    struct Bracket {
        bool ok = false;
        int lower = 0;
        int upper = 0;
        double lowerValue = 0;
        double upperValue = 0;
    };
    static Bracket FindValuesAndIndexes(const QVector<double>& axis, double point, double step);

    double XMin() const;
    double XMax() const;
    double YMin() const;
    double YMax() const;
    double ZMin() const { return zMin_; }
    double ZMax() const { return zMax_; }
    double XStep() const { return xStep_; }
    double YStep() const { return yStep_; }
    const QVector<double>& xAxis() const { return x_; }
    const QVector<double>& yAxis() const { return y_; }
    const QVector<double>& values() const { return values_; }

    // The stored form of one BER: log10 limited to [-20, 0]; NaN for a negative or NaN ratio.
    static double ClampedLog(double ber);
    // The axis step when every difference is within a thousandth of the first, else 0.
    static double UniformStep(const QVector<double>& axis);

private:
    bool ReadCount(const QString& line, const QString& path, int lineNumber, quint64& count);
    bool ReadAxis(const QString& line, const QString& path, int lineNumber, quint64 count,
                  QVector<double>& axis);

    QVector<double> x_;
    QVector<double> y_;
    QVector<double> values_;
    const double zMin_ = -20.0;
    const double zMax_ = 0.0;
    double xStep_ = 0;
    double yStep_ = 0;
};

}  // namespace kestr
