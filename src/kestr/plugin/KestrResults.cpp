#include "kestr/plugin/KestrResults.h"

#include "kestr/KestrData.h"

#include <QDir>
#include <QFileInfo>

namespace kestr {

KestrResults::KestrResults(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)), plots_(logger_), reports_(logger_) {}

KestrResults::~KestrResults() = default;

KestrResults::LoadStatus KestrResults::PopulateKestrResults(const QString& file, int load,
                                                            std::shared_ptr<KestrData>& kase,
                                                            const QString& outputFolder,
                                                            const QString& outFile,
                                                            QWidget* plotsFrame) {
    if (!reports_.ready()) {
        logger_->fatal()->Write(
            QStringLiteral("Can't show results while other tasks are running. Try later.\n"));
        return LoadStatus::Busy;
    }
    QString folder;
    if (!file.isEmpty()) {
        folder = QFileInfo(file).absolutePath();
        resultFile_ = file;
    } else if (!resultFile_.isEmpty()) {
        folder = QFileInfo(resultFile_).absolutePath();
    } else {
        folder = outputFolder;
        resultFile_ = QStringLiteral("%1/%2_ber_meas.dat").arg(folder, outFile);
    }
    const QFileInfoList listed =
        QDir(folder).entryInfoList({QStringLiteral("*_ber_meas.dat")}, QDir::Files | QDir::Readable,
                                   QDir::Name | QDir::IgnoreCase);
    if (!listed.isEmpty()) {
        if (!QFileInfo::exists(resultFile_)) resultFile_ = listed.first().absoluteFilePath();
        resultFiles_.clear();
        for (const QFileInfo& info : listed) resultFiles_ << info.absoluteFilePath();
    }
    if (!QFileInfo::exists(resultFile_)) {
        logger_->fatal()->Write(
            QStringLiteral("Eye Measurements File::Can not open eye measurements file : %1\n")
                .arg(resultFile_));
        return LoadStatus::Failed;
    }
    if (!kase) kase = std::make_shared<KestrData>(logger_);

    QList<QStringList> rows;
    int columns = 0;
    if (!kase->LoadEyeMeasurements(resultFile_, load, rows, columns) || columns == 0) {
        logger_->error()->Write(QStringLiteral("Failed to populate result data.\n"));
        return LoadStatus::Failed;
    }
    auto table = std::make_unique<KestrResultTableModel>(rows, columns);
    table->setSelectedLoad(load);

    const QFileInfo result(resultFile_);
    const QString name = result.fileName().remove(QStringLiteral("_ber_meas.dat"));
    if (!plots_.PopulateData(result.absolutePath(), name, kase->berLevels_, 0, load)) {
        logger_->error()->Write(QStringLiteral("Failed to populate result data.\n"));
        return LoadStatus::Failed;
    }
    table_ = std::move(table);
    if (plotsFrame) plots_.CreatePlotWidget(plotsFrame);
    return LoadStatus::Loaded;
}

}  // namespace kestr
