#pragma once

#include "framework/Logger.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace harlo {

// "start:end" with both ends above 0; the ends come back in ascending order.
bool ParseSplitRange(const QString& text, int& first, int& last);

// Appends the texts as doubles up to the first one that is not a number; returns the new size.
int ToDoubleVector(const QStringList& texts, QVector<double>& target);

// Comma-separated table: header line into names, then rows up to the first malformed line.
// Returns the number of rows read.
int ReadNumericCsv(const QString& path, const std::shared_ptr<Logger>& logger, QStringList& names,
                   QVector<QVector<double>>& rows);

// First two bytes of a file as a little-endian word (missing bytes read as zero).
bool ReadFileHeaderWord(const QString& path, quint16& word, const std::shared_ptr<Logger>& logger);

// Ports of a W-element model file: two per conductor of its ".model ... n=<count>" line; an
// enciphered file is read deciphered. The logger may be null.
int ModelFilePortCount(const QString& path, const std::shared_ptr<Logger>& logger);

// Thins a curve to about n points for a chart, keeping both ends and every turning point that
// falls between the kept samples. n must be positive.
QList<QPointF> DecimateCurve(const QVector<double>& x, const QVector<double>& y, int n,
                             double& firstX, double& lastX, double& minY, double& maxY);

}  // namespace harlo
