// libFuzzer target for the result-file readers: the input is split at the first two "@@@"
// markers into a BER matrix axes file, its values file and an eye-measurement file (also read
// as an eye reference-voltage file). Each read must end in a result, never a crash, hang, huge
// allocation or leak; a loaded matrix is sampled across and beyond its axes.
#include "kestr/BerPlotData.h"
#include "kestr/KestrData.h"
#include "kestr/KestrResultTableModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

QTemporaryDir* folder = nullptr;

QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir();  // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QByteArray pieces[3];
    int start = 0;
    for (int piece = 0; piece < 2; ++piece) {
        const int marker = input.indexOf("@@@", start);
        if (marker < 0) break;
        pieces[piece] = input.mid(start, marker - start);
        start = marker + 3;
    }
    pieces[2] = input.mid(start);
    auto logger = std::make_shared<harlo::DevNullLogger>();

    kestr::BerGradientPlotData ber(logger);
    if (ber.LoadFromFile(WriteFile("m.dat", pieces[0]), WriteFile("m.bin", pieces[1]))) {
        const double x0 = ber.XMin(), x1 = ber.XMax(), y0 = ber.YMin(), y1 = ber.YMax();
        for (int i = -1; i <= 9; ++i)
            for (int j = -1; j <= 9; ++j)
                ber.Value(x0 + (x1 - x0) * i / 8.0, y0 + (y1 - y0) * j / 8.0);
    }

    const QString eye = WriteFile("e_ber_meas.dat", pieces[2]);
    kestr::UpDnPlotData curves(logger);
    for (int load = 0; load < 3; ++load) curves.LoadFromFile(eye, load);

    auto kase = std::make_shared<kestr::KestrData>(logger);
    kase->eyePassFail_ = QStringLiteral("[1 NaN 2 3]");
    kase->eyePassFailSign_ = QStringLiteral("[1 0 -1 0]");
    for (int load : {0, 1, 4}) {
        QList<QStringList> rows;
        int columns = 0;
        if (kase->LoadEyeMeasurements(eye, load, rows, columns) && columns > 0) {
            kestr::KestrResultTableModel model(rows, columns);
            model.setSelectedLoad(load);
            model.toHtml();
        }
    }
    return 0;
}
