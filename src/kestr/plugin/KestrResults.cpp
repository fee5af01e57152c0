/*
 * Finds a run's eye measurement file, loads its rows and plots for one load, and puts the new
 * table in place only when both have loaded. The panel's entry points go through Reload, which
 * turns the outcome into the panel's results-loaded flag. The current result file and the list of
 * its neighbours last between calls, so a later call with an empty file name comes back to the
 * same results. A report that is still being written refuses a load before any of this state is
 * touched.
 */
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
                                                            QWidget* plotsFrame) {
    if (!reports_.ready()) {
        logger_->fatal()->Write(
            QStringLiteral("Can't show results while other tasks are running. Try later.\n"));
        return LoadStatus::Busy;
    }
    QString folder;
    // The name comes from the caller, else from the last load, else from the default. It is stored
    // before the file is known to exist and a failed load does not restore the old one;
    // ReportFailedLoad tests this same member afterwards.
    if (!file.isEmpty()) {
        folder = QFileInfo(file).absolutePath();
        resultFile_ = file;
    } else if (!resultFile_.isEmpty()) {
        folder = QFileInfo(resultFile_).absolutePath();
    } else {
        folder = outputFolder;
        // The engine names its results after the file stem of the OUT_FILE line, which the
        // section always writes as "out_file" inside the case's output folder.
        resultFile_ = QStringLiteral("%1/%2_ber_meas.dat").arg(folder, QStringLiteral("out_file"));
    }
    const QFileInfoList listed =
        QDir(folder).entryInfoList({QStringLiteral("*_ber_meas.dat")}, QDir::Files | QDir::Readable,
                                   QDir::Name | QDir::IgnoreCase);
    // Without a match the earlier list of neighbours stays as it is.
    if (!listed.isEmpty()) {
        // A missing file is replaced by the folder's first match by name, ignoring case. If
        // out_file_ber_meas.dat is absent and the folder holds b_ber_meas.dat and A_ber_meas.dat,
        // the A file is loaded.
        if (!QFileInfo::exists(resultFile_)) resultFile_ = listed.first().absoluteFilePath();
        resultFiles_.clear();
        for (const QFileInfo& info : listed) resultFiles_ << info.absoluteFilePath();
    }
    if (!QFileInfo::exists(resultFile_)) {
        // No file of the folder matched, else it would have taken the missing one's place.
        const QString where =
            QFileInfo(folder).isDir()
                ? QStringLiteral("The folder %1 holds no result file (*_ber_meas.dat).\n")
                : QStringLiteral("The folder %1 does not exist.\n");
        const QString missing =
            QStringLiteral("Can not open eye measurements file : %1\n").arg(resultFile_) +
            where.arg(QDir::toNativeSeparators(folder));
        logger_->error()->Write(QStringLiteral("Eye Measurements File: ") + missing);
        logger_->fatal()->Write(QStringLiteral("Eye Measurements File::") + missing);
        return LoadStatus::Failed;
    }
    // The caller's pointer is filled here, so the new case stays with the caller even when a later
    // step fails.
    if (!kase) kase = std::make_shared<KestrData>(logger_);

    QList<QStringList> rows;
    int columns = 0;
    // A file that reads without error but gives no columns counts as failed too.
    if (!kase->LoadEyeMeasurements(resultFile_, load, rows, columns) || columns == 0) {
        logger_->error()->Write(QStringLiteral("Failed to populate result data.\n"));
        return LoadStatus::Failed;
    }
    // Held locally until the plots have loaded as well, so a failure below leaves the table on
    // show untouched.
    auto table = std::make_unique<KestrResultTableModel>(rows, columns);
    table->setSelectedLoad(load);

    const QFileInfo result(resultFile_);
    // The plots take the bare stem: out_file_ber_meas.dat gives "out_file".
    const QString name = result.fileName().remove(QStringLiteral("_ber_meas.dat"));
    if (!plots_.PopulateData(result.absolutePath(), name, kase->berLevels_, 0, load)) {
        logger_->error()->Write(QStringLiteral("Failed to populate result data.\n"));
        return LoadStatus::Failed;
    }
    // This deletes the previous model, so a pointer taken from tableModel() before the load has to
    // be fetched again.
    table_ = std::move(table);
    if (plotsFrame) plots_.CreatePlotWidget(plotsFrame);
    return LoadStatus::Loaded;
}

}  // namespace kestr

namespace kestr {

bool KestrResults::Reload(const QString& file, int load, bool wasLoaded, const Inputs& inputs) {
    switch (
        PopulateKestrResults(file, load, *inputs.kase, inputs.outputFolder, inputs.plotsFrame)) {
        case LoadStatus::Loaded:
            return true;
        case LoadStatus::Busy:
            // Nothing was changed, so results shown before still count as shown.
            return wasLoaded;
        case LoadStatus::Failed:
            break;
    }
    return false;
}

void KestrResults::LoadChosenFile(const QString& file, bool& resultsLoaded, const Inputs& inputs) {
    if (file.isEmpty()) return;
    const bool was = resultsLoaded;
    // Cleared for the length of the load, so code that looks at the flag meanwhile does not take
    // the old results for current; the saved value is what a busy answer restores.
    resultsLoaded = false;
    resultsLoaded = Reload(file, 0, was, inputs);
    if (!resultsLoaded)
        logger_->fatal()->Write(QStringLiteral(
            "Failed to populate results. The results might not match the project.\n"));
}

void KestrResults::LoadPickedMeasurement(const QString& file, bool& resultsLoaded,
                                         const Inputs& inputs) {
    if (file.isEmpty()) return;
    const bool was = resultsLoaded;
    resultsLoaded = false;
    resultsLoaded = Reload(file, 0, was, inputs);
    if (!resultsLoaded)
        ReportFailedLoad(QStringLiteral("The results of %1 could not be loaded.")
                             .arg(QDir::toNativeSeparators(file)));
}

void KestrResults::ReportFailedLoad(const QString& failure) {
    // The log gets the failure in every case; only the box depends on the test below.
    logger_->error()->Write(failure + QLatin1Char('\n'));
    // A missing file had its own box, which says which file and where.
    if (QFileInfo::exists(resultFile_))
        logger_->fatal()->Write(QStringLiteral("KESTR Results::") + failure +
                                QStringLiteral(" The log says why.\n"));
}

void KestrResults::LoadChangedLoad(int load, bool& resultsLoaded, const Inputs& inputs) {
    logger_->debug()->Write(
        QStringLiteral("KestrSettingsPanel::onLoadChanged was called with load_num = %1\n")
            .arg(load));
    // Without results on show there is nothing to reload, and the new load number is not kept
    // here.
    if (!resultsLoaded) return;
    const QString name = load > 0 ? QString::number(load) : QStringLiteral("default");
    logger_->info()->Write(QStringLiteral("Loading results for load %1 ...\n").arg(name));
    resultsLoaded = false;
    // The empty name keeps the current result file. The flag was set on entry, so a busy answer
    // gives true and returns below without trying the default load.
    resultsLoaded = Reload(QString(), load, true, inputs);
    if (resultsLoaded) return;
    logger_->fatal()->Write(QStringLiteral("Failed loading results for %1 load...\n").arg(name));
    logger_->info()->Write(
        QStringLiteral("Trying to load results for %1 load...\n").arg(QStringLiteral("default")));
    // Load 0 stands for the default load. The flag is already down at this point, so only a real
    // load raises it again.
    resultsLoaded = Reload(QString(), 0, false, inputs);
    if (resultsLoaded) return;
    logger_->fatal()->Write(
        QStringLiteral("Failed loading results for %1 load...\n").arg(QStringLiteral("default")));
}

}  // namespace kestr
