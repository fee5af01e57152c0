// Result folders of a KESTR run for the plot and report tests: an eye-measurement file, the
// two eye reference-voltage files and a BER matrix shaped like a real eye.
#pragma once

#include "framework/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kestr_test {

class ResultsFixture : public ::testing::Test {
protected:
    QString WriteFile(const QString& relative, const QByteArray& bytes) {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Eye curves of two loads on x 0 .. 2 (so the plot shows -1 .. 1 UI).
    void WriteEye(const QString& relative, double height) {
        QByteArray text = "x,u1,d1,u2,d2\n";
        for (int k = 0; k <= 40; ++k) {
            const double x = k / 20.0;
            const double open = height * std::sin(M_PI * x / 2);
            text += QByteArray::number(x) + "," + QByteArray::number(open) + "," +
                    QByteArray::number(-open) + "," + QByteArray::number(0.8 * open) + "," +
                    QByteArray::number(-0.8 * open) + "\n";
        }
        WriteFile(relative, text);
    }

    // BER over x -1 .. 1 UI and y -0.5 .. 0.5 V: lowest in the eye centre.
    void WriteMatrix(const QString& base, int nx = 41, int ny = 41) {
        QByteArray axes = QByteArray::number(nx) + "\n" + QByteArray::number(ny) + "\n";
        QStringList xs, ys;
        for (int i = 0; i < nx; ++i) xs << QString::number(-1 + 2.0 * i / (nx - 1));
        for (int j = 0; j < ny; ++j) ys << QString::number(-0.5 + 1.0 * j / (ny - 1));
        axes += xs.join(',').toUtf8() + "\n" + ys.join(',').toUtf8() + "\n";
        WriteFile(base + ".dat", axes);
        QByteArray values;
        for (int i = 0; i < nx; ++i) {
            for (int j = 0; j < ny; ++j) {
                const double x = -1 + 2.0 * i / (nx - 1);
                const double y = -0.5 + 1.0 * j / (ny - 1);
                const double r = std::hypot(x / 0.9, y / 0.45);
                const double ber = std::pow(10.0, std::min(0.0, -20 + 20 * r * r));
                quint64 bits;
                std::memcpy(&bits, &ber, 8);
                char le[8];
                qToLittleEndian(bits, le);
                values.append(le, 8);
            }
        }
        WriteFile(base + ".bin", values);
    }

    // A complete result "run" in the folder res/ (eye file with two columns and three lines).
    QString WriteRun(const QString& name = "run", bool eyes = true, bool matrix = true) {
        const QString meas =
            WriteFile("res/" + name + "_ber_meas.dat", "EYE_W,EYE_H\n0.6,0.3\n0.5,0.1\n0.4,0.2\n");
        if (eyes) {
            WriteEye("res/" + name + ".eye_Vref.dat", 0.4);
            WriteEye("res/" + name + ".OS_US.eye_Vref.dat", 0.3);
        }
        if (matrix) WriteMatrix("res/" + name + "_ber_mat");
        return meas;
    }

    static int DistinctColours(const QImage& image) {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        return colours.size();
    }

    void SaveShot(const QImage& image, const char* name) {
        // Kept for a look when asked: KESTR_SHOT_DIR=/some/folder
        const QByteArray folder = qgetenv("KESTR_SHOT_DIR");
        if (!folder.isEmpty()) image.save(QString::fromUtf8(folder) + "/" + name);
    }

    QTemporaryDir dir_;
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
};

}  // namespace kestr_test
