#include "app/ProjectActions.h"

#include "app/BatchLogger.h"
#include "engine_runs/ProjectUpgrade.h"
#include "engine_runs/TemporaryFile.h"
#include "framework/Configuration.h"
#include "framework/EnterExitGuard.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/SaveFileWrite.h"
#include "framework/UsageReporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace harlo {

namespace {

void MakeBackup(const QString& projectFile, const std::shared_ptr<Logger>& log) {
    const QString backup = QFileInfo(projectFile).absoluteFilePath() + QStringLiteral(".bak");
    if (QFile::exists(backup) && !QFile::remove(backup)) return;
    if (!QFile::copy(projectFile, backup)) return;
    log->info()->Write(
        QStringLiteral("Successfully created a backup copy of the original harlo project file "
                       "to: %1\n")
            .arg(backup));
}

bool MergeSplitTableFile(QDomDocument document, const QString& splitTableFile,
                         const std::shared_ptr<Logger>& log) {
    HarloProjectXml project(document, log);
    SplitVariablesTable* table = project.splitVariablesTable();
    table->setLogger(log);
    if (!table->LoadFromVariableFile(splitTableFile, true)) {
        log->error()->Write(QStringLiteral("Failed to populate split table from the file %1\n")
                                .arg(splitTableFile));
        return false;
    }
    if (!table->DumpToDom(document)) {
        log->error()->Write(QStringLiteral("Failed to use external split table\n"));
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Reads the file (plain or enciphered) into `document` and checks its root.
bool ReadProjectDocument(const QString& path, QDomDocument& document) {
    int mode = kReadDetect;
    if (!ReadXmlFile(path, batchLogger(), document, mode)) return false;
    const QString root = document.documentElement().tagName();
    if (root == QLatin1String("HARLO") || root == QLatin1String("VELDRA")) return true;
    batchLogger()->error()->Write(
        QStringLiteral("%1 is an XML file with the root element '%2', not a HARLO project.\n")
            .arg(path, root));
    return false;
}

}  // namespace

bool readsAsProject(const QString& path) {
    QDomDocument document;
    return ReadProjectDocument(path, document);
}

// Everything happens on the upgraded temporary copy; the output is written once, at the end,
// so a failure on the way (converter, split table, disk) leaves it as it was.
int updateProject(const BatchRunRequest& request, const QString& outputFile) {
    const std::shared_ptr<Logger> log = batchLogger();
    const QString& projectFile = request.projectFile;
    if (!QFileInfo::exists(projectFile)) {
        log->fatal()->Write(
            QStringLiteral("Can't access harlo project file: '%1'. Exiting...\n").arg(projectFile));
        return -1;
    }
    QDomDocument document;
    if (!ReadProjectDocument(projectFile, document)) {
        log->error()->Write(QStringLiteral("Failed to load harlo project %1\n").arg(projectFile));
        return -1;
    }
    if (ConverterProgramPath(nullptr).isEmpty()) {
        // As the window does: without a converter the project is taken in its present layout.
        log->warning()->Write(
            QStringLiteral("HARLO converter is not installed; %1 is written without upgrade.\n")
                .arg(projectFile));
    } else {
        int mode = kReadDetect;
        const QString upgraded = UpgradeProjectFile(projectFile, log, QString());
        if (upgraded.isEmpty()) {
            log->fatal()->Write(
                QStringLiteral("Failed to upgrade harlo project file: %1\n").arg(projectFile));
            return -1;
        }
        const EnterExitGuard removeUpgraded([] {}, [&upgraded] { QFile::remove(upgraded); });
        if (!ReadEncryptedXmlFile(upgraded, log, document, mode)) {
            log->error()->Write(
                QStringLiteral("Failed to load harlo project %1\n").arg(projectFile));
            return -1;
        }
    }
    if (!request.splitTableFile.isEmpty() &&
        !MergeSplitTableFile(document, request.splitTableFile, log))
        return -1;
    if (SameFile(outputFile, projectFile)) MakeBackup(projectFile, log);
    if (!SaveStringToFileMaybeEncrypted(document.toString(1), outputFile, log, true)) {
        log->fatal()->Write(QStringLiteral("Failed to override %1 with upgraded version of harlo "
                                           "project file: %2\n")
                                .arg(outputFile, projectFile));
        return -1;
    }
    return 0;
}

int dumpSplitTable(const BatchRunRequest& request, const QString& csvFile) {
    const std::shared_ptr<Logger> log = batchLogger();
    // Plain or enciphered, as the window reads it; no converter needed to list the splits.
    QDomDocument document;
    int mode = kReadDetect;
    if (!ReadXmlFile(request.projectFile, log, document, mode) ||
        document.documentElement().tagName() != QLatin1String("HARLO")) {
        log->fatal()->Write(
            QStringLiteral("Can't load file: '%1'. Exiting...\n").arg(request.projectFile));
        return -1;
    }
    HarloProjectXml project(document, request.projectFile, log);
    SplitVariablesTable* table = project.splitVariablesTable();
    table->setLogger(log);
    return table->DumpToCSV(csvFile) ? 0 : -1;
}

QString mergeSplitTableIntoCopy(const BatchRunRequest& request, QStringList& temporaryFiles) {
    const std::shared_ptr<Logger> log = batchLogger();
    QString copyPath;
    {
        // Beside the project, so that its relative paths (and "~", the engine work folder taken
        // against the project folder) resolve for the copy as for the project.
        const QFileInfo project(request.projectFile);
        TemporaryFile file(QDir(project.absolutePath())
                               .filePath(QStringLiteral("tmp_XXXXXX_%1").arg(project.fileName())));
        if (file.open()) {
            file.setAutoRemove(false);
            copyPath = file.fileName();
        }
    }
    if (!copyPath.isEmpty()) {
        temporaryFiles << copyPath;
        log->debug()->Write(copyPath);
        log->debug()->Write(QStringLiteral("\n"));
    }
    bool copied = false;
    for (int attempt = 0; attempt < 11 && !copied && !copyPath.isEmpty(); ++attempt) {
        QThread::msleep(100);
        copied = QFile::remove(copyPath) && QFile::copy(request.projectFile, copyPath);
    }
    if (!copied) {
        log->error()->Write(QStringLiteral("Failed to copy to temp file.\n"));
        return QString();
    }
    HarloProjectXml copy(copyPath, log);
    SplitVariablesTable* table = copy.splitVariablesTable();
    table->setLogger(log);
    if (!table->LoadFromVariableFile(request.splitTableFile, true)) {
        log->error()->Write(QStringLiteral("Failed to populate split table from the file %1\n")
                                .arg(request.splitTableFile));
        return QString();
    }
    if (!copy.Save()) {
        log->error()->Write(QStringLiteral("Failed to use external split table\n"));
        return QString();
    }
    log->info()->Write(
        QStringLiteral("Project file %1 was successfully copied to %2 with applied split table "
                       "file %3")
            .arg(request.projectFile, copyPath, request.splitTableFile));
    return copyPath;
}

QString ResolveCopyDestination(const QString& destination) {
    const QString resolved = ::Configuration::instance()->ResolveWorkDirPath(destination, 1);
    return resolved.isEmpty() ? QFileInfo(destination).absoluteFilePath() : resolved;
}

}  // namespace harlo
