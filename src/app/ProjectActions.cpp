#include "app/ProjectActions.h"

#include "app/BatchLogger.h"
#include "app/BatchProcesses.h"
#include "app/ProjectLock.h"
#include "app/ReadFiles.h"
#include "app/RunFiles.h"
#include "engine_runs/ProjectUpgrade.h"
#include "engine_runs/TemporaryFile.h"
#include "framework/CipherKey.h"
#include "framework/Configuration.h"
#include "framework/EnterExitGuard.h"
#include "framework/FileCipher.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/ProjectCopySource.h"
#include "framework/RegularFileRead.h"
#include "framework/SaveFileWrite.h"
#include "framework/UsageReporter.h"
#include "framework/XmlHelpers.h"
#include "framework/XmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace harlo {

namespace {

// An existing backup is the user's (an earlier update's, or one made by hand): it is kept, and
// the new one takes the first free numbered name beside it. The name is taken by an exclusive
// create, so that a second update at the same time takes the next one and no backup is ever
// written over.
QString TakeBackupName(const QString& projectFile) {
    const QString first = QFileInfo(projectFile).absoluteFilePath() + QStringLiteral(".bak");
    for (int n = 0; n < 100000; ++n) {
        const QString name = n == 0 ? first : first + QLatin1Char('.') + QString::number(n);
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return QString();
    }
    return QString();
}

// The backup's path, empty when none could be made.
QString MakeBackup(const QString& projectFile, const std::shared_ptr<Logger>& log) {
    const QString backup = TakeBackupName(projectFile);
    QString reason = qt_error_string(errno);
    // The taken name is this update's own: the copy is renamed over it.
    if (backup.isEmpty() || !CopyFileSafely(projectFile, backup, &reason)) {
        if (!backup.isEmpty()) QFile::remove(backup);
        log->warning()->Write(
            QStringLiteral("Could not back up %1 to %2: %3\n")
                .arg(projectFile,
                     backup.isEmpty()
                         ? QFileInfo(projectFile).absoluteFilePath() + QStringLiteral(".bak")
                         : backup,
                     reason));
        return QString();
    }
    // The backup of a file a run made for itself is the run's too.
    if (IsRunFile(projectFile)) NoteRunFile(backup);
    log->info()->Write(
        QStringLiteral("Successfully created a backup copy of the original harlo project file "
                       "to: %1\n")
            .arg(backup));
    return backup;
}

// Whether `path` already holds this project: the same content, however its attributes are
// ordered (the converter writes them in an order of its own), so that writing it again would
// change nothing.
bool HoldsProject(const QString& path, const QDomDocument& document) {
    if (!QFileInfo(path).isFile()) return false;
    QDomDocument current;
    int mode = kReadEncrypted;
    return ReadEncryptedXmlFile(path, std::make_shared<DevNullLogger>(), current, mode) &&
           SameXmlContent(current, document);
}

// The same for a project read as text; only an enciphered file holds it.
bool HoldsProjectText(const QString& path, const QByteArray& text) {
    if (!QFileInfo(path).isFile()) return false;
    QByteArray current;
    int mode = kReadDetect;
    if (!ReadXmlText(path, current, mode) || mode != kReadEncrypted) return false;
    return current == text || (IsWellFormedXml(current) && SameXmlText(current, text));
}

// A project as an update reads it: its text, so that a long table is never held as a tree; its
// tree only when the text is not well-formed (the tree reader says why).
struct ProjectContent {
    QByteArray text;
    QDomDocument document;

    bool Holds(const QString& path) const {
        return text.isEmpty() ? HoldsProject(path, document) : HoldsProjectText(path, text);
    }
    // The bytes to write; the content is given up to them.
    QByteArray TakeBytes() {
        QByteArray bytes = text.isEmpty() ? document.toString(1).toUtf8() : std::move(text);
        *this = ProjectContent();
        return bytes;
    }
};

// Puts `bytes` in place of `path` through a temporary file beside it, creating missing folders.
// On failure the file is as it was and `reason` holds the system's words.
bool PutInPlace(const QByteArray& bytes, const QString& path, QString& reason) {
    int stream = -1;
    reason = WholeFileProblem(path, &stream);
    if (stream >= 0) return WriteToDescriptor(stream, bytes, &reason);
    if (!reason.isEmpty()) return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("the folder %1 cannot be created: %2")
                     .arg(folder, qt_error_string(errno));
        return false;
    }
    return WriteFileWhole(path, bytes, &reason);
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

// The same on the project's text: the table is held, the document never is as a tree. A text
// the table cannot be written into (not UTF-8) is taken as a tree after all.
bool MergeSplitTableText(ProjectContent& content, const QString& splitTableFile,
                         const std::shared_ptr<Logger>& log) {
    {
        SplitVariablesTable table;
        table.setLogger(log);
        // As the tree reader: a project without a table merges into an empty one; a table that
        // cannot be read is not replaced by the merge.
        if (!table.ReadFromXmlText(content.text) && table.readRefused()) {
            log->error()->Write(QStringLiteral("Failed to use external split table\n"));
            return false;
        }
        if (!table.LoadFromVariableFile(splitTableFile, true)) {
            log->error()->Write(QStringLiteral("Failed to populate split table from the file %1\n")
                                    .arg(splitTableFile));
            return false;
        }
        if (!table.DumpToXmlText(content.text)) {
            if (!content.document.setContent(content.text) || !table.DumpToDom(content.document)) {
                log->error()->Write(QStringLiteral("Failed to use external split table\n"));
                return false;
            }
            content.text.clear();
            return true;
        }
    }
    // The table's values were many small blocks, which the allocator keeps for the process once
    // freed; given back, the enciphering of the project reuses that memory.
    ::malloc_trim(0);
    return true;
}

}  // namespace

// Takes the text: it goes once the cipher has its copy, so that the project is held twice at
// most while it is enciphered.
bool WriteEncipheredText(QByteArray text, const QString& path, QString& reason) {
    CipherBuffer plain(text);
    text = QByteArray();
    const CipherBuffer cipherText = FileCipher().Encrypt(plain);
    plain = CipherBuffer();
    if (cipherText.isEmpty()) {
        reason = CipherKeyProblem();
        if (reason.isEmpty()) reason = QStringLiteral("the project could not be enciphered");
        return false;
    }
    // Written from the cipher's own buffer: a copy would hold the project's size once more.
    return PutInPlace(QByteArray::fromRawData(reinterpret_cast<const char*>(cipherText.data()),
                                              int(cipherText.length())),
                      path, reason);
}

// Everything happens on the upgraded temporary copy; the output is written once, at the end,
// so a failure on the way (converter, split table, disk) leaves it as it was.
int updateProject(const BatchRunRequest& request, const QString& outputFile) {
    const std::shared_ptr<Logger> log = batchLogger();
    const QString& projectFile = request.projectFile;
    // Before anything is read or written: an output over the key file would leave every project
    // enciphered under it unreadable.
    const QString readByUs = ReadOrRunFileAt(outputFile, request);
    if (!readByUs.isEmpty()) {
        log->fatal()->Write(ReadOrRunFileRefusal(outputFile, readByUs));
        return -1;
    }
    if (!QFileInfo::exists(projectFile)) {
        // The usual line, then what the name is when it is more than nothing (a symbolic link
        // that leads round in a loop or to nothing).
        const QString problem = RegularFileProblem(projectFile, kMaxDocumentBytes);
        log->fatal()->Write(
            QStringLiteral("Can't access harlo project file: '%1'. Exiting...\n").arg(projectFile) +
            (problem == QLatin1String("it does not exist") ? QString()
                                                           : QStringLiteral("%1: %2.\n")
                                                                 .arg(projectFile, problem)));
        return -1;
    }
    // The words of a write that cannot be made, before the converter runs or after it wrote.
    const auto writeFailed = [&](bool replacing, const QString& reason) {
        const QString shown = outputFile.isEmpty() ? QStringLiteral("''") : outputFile;
        if (replacing) {
            log->fatal()->Write(QStringLiteral("Failed to override %1 with upgraded version of "
                                               "harlo project file: %2\n")
                                    .arg(shown, projectFile));
            log->error()->Write(QStringLiteral("Could not write %1: %2; it is left as it was.\n")
                                    .arg(shown, reason));
        } else {
            log->fatal()->Write(QStringLiteral("Failed to write the upgraded version of harlo "
                                               "project file %1 to %2: %3\n")
                                    .arg(projectFile, shown, reason));
        }
        return -1;
    };
    // Nothing is upgraded for an output that cannot take it (a link, a folder, a device, a name
    // too long); an output in place is the project, which is written only as a file of its own.
    if (const QString refused = WholeFileProblem(outputFile); !refused.isEmpty())
        return writeFailed(QFileInfo(outputFile).isFile(), refused);
    // In place, the project is read, changed and written by this update alone: another one at
    // the same time would write over this one's change, or this one over its.
    std::optional<ProjectLock> lock;
    const bool stream = OutputStreamDescriptor(outputFile) >= 0;
    if (SameFile(outputFile, projectFile)) {
        // Written through the stream, the upgrade would land behind the project's own bytes.
        if (stream) {
            log->fatal()->Write(QStringLiteral("Can't write the upgraded project to %1: it leads "
                                               "to the project file %2 itself, which is left as "
                                               "it was. Exiting...\n")
                                    .arg(outputFile, projectFile));
            return -1;
        }
        lock.emplace(projectFile);
    }
    const QStringList projectRoots{QStringLiteral("HARLO"), QStringLiteral("VELDRA")};
    ProjectContent content;
    int textMode = kReadDetect;
    if (!ReadWellFormedXmlText(projectFile, projectRoots, content.text, textMode) &&
        !ReadProjectDocument(projectFile, log, content.document)) {
        log->error()->Write(QStringLiteral("Failed to load harlo project %1\n").arg(projectFile));
        return -1;
    }
    QDomDocument& document = content.document;
    if (ConverterProgramPath(nullptr).isEmpty()) {
        // As the window does: without a converter the project is taken in its present layout.
        log->warning()->Write(
            QStringLiteral("HARLO converter is not installed; %1 is written without upgrade.\n")
                .arg(projectFile));
    } else {
        const QString upgraded = UpgradeProjectFile(projectFile, log, QString());
        if (upgraded.isEmpty()) {
            log->fatal()->Write(
                QStringLiteral("Failed to upgrade harlo project file: %1\n").arg(projectFile));
            return -1;
        }
        const EnterExitGuard removeUpgraded([] {}, [&upgraded] { QFile::remove(upgraded); });
        // The upgraded copy keeps the project's form: a plain project's copy is plain too.
        content = ProjectContent();
        int mode = kReadDetect;
        if (!ReadWellFormedXmlText(upgraded, {}, content.text, mode) &&
            !ReadXmlFile(upgraded, log, document, mode)) {
            log->error()->Write(
                QStringLiteral("Failed to load harlo project %1\n").arg(projectFile));
            return -1;
        }
    }
    if (!request.splitTableFile.isEmpty() &&
        !(content.text.isEmpty() ? MergeSplitTableFile(document, request.splitTableFile, log)
                                 : MergeSplitTableText(content, request.splitTableFile, log)))
        return -1;
    // Nothing to write, and so nothing to back up: a backup would be the file beside it again.
    if (!stream && content.Holds(outputFile)) {
        log->info()->Write(
            QStringLiteral("%1 already holds this version of the harlo project; it is left as it "
                           "was.\n")
                .arg(outputFile));
        return 0;
    }
    // The backup and the write, with the temporary files beside them, are whole before a
    // signal ends the run and removes what it made.
    const EndingSignalsDeferred untilWritten;
    const QString backup = lock ? MakeBackup(projectFile, log) : QString();
    // Without its backup an update in place would leave nothing of the project as it was.
    if (lock && backup.isEmpty()) {
        log->fatal()->Write(QStringLiteral("%1 was not updated: its backup could not be made, and "
                                           "it is left as it was. Exiting...\n")
                                .arg(projectFile));
        return -1;
    }
    const bool replacing = QFileInfo(outputFile).isFile();
    QString reason;
    if (!WriteEncipheredText(content.TakeBytes(), outputFile, reason)) {
        // The project is as it was: its backup would only repeat it.
        if (!backup.isEmpty()) QFile::remove(backup);
        return writeFailed(replacing, reason);
    }
    return 0;
}

int dumpSplitTable(const BatchRunRequest& request, const QString& csvFile) {
    const std::shared_ptr<Logger> log = batchLogger();
    if (SameFile(csvFile, request.projectFile)) {
        log->fatal()->Write(QStringLiteral("Can't dump the split table into %1: it is the project "
                                           "file itself, which is left as it was. Exiting...\n")
                                .arg(csvFile));
        return -1;
    }
    const QString readByUs = ReadOrRunFileAt(csvFile, request);
    if (!readByUs.isEmpty()) {
        log->fatal()->Write(ReadOrRunFileRefusal(csvFile, readByUs));
        return -1;
    }
    // Plain or enciphered, by the same reader as a copy's source; no converter needed to list
    // the splits. Read as text, without the document's tree, when it is well-formed.
    SplitVariablesTable textTable;
    std::unique_ptr<HarloProjectXml> project;
    SplitVariablesTable* table = &textTable;
    {
        QByteArray text;
        int mode = kReadDetect;
        if (ReadWellFormedXmlText(request.projectFile, {QStringLiteral("HARLO")}, text, mode)) {
            textTable.setLogger(log);
            if (!textTable.ReadFromXmlText(text) && textTable.readRefused()) return -1;
        } else {
            QDomDocument document;
            if (!ReadProjectDocument(request.projectFile, log, document) ||
                document.documentElement().tagName() != QLatin1String("HARLO")) {
                log->fatal()->Write(
                    QStringLiteral("Can't load file: '%1'. Exiting...\n").arg(request.projectFile));
                return -1;
            }
            project = std::make_unique<HarloProjectXml>(document, request.projectFile, log);
            table = project->splitVariablesTable();
        }
    }
    table->setLogger(log);
    if (csvFile.isEmpty()) return table->DumpToCSV(csvFile) ? 0 : -1;
    // Written here rather than by the table, so that a failure says its one reason.
    const QString text = table->CsvText();
    if (text.isNull()) return -1;
    QString reason;
    if (!PutInPlace(text.toUtf8(), csvFile, reason)) {
        log->fatal()->Write(QStringLiteral("Failed to write the split table of %1 to %2: %3\n")
                                .arg(request.projectFile, csvFile, reason));
        return -1;
    }
    return 0;
}

QString mergeSplitTableIntoCopy(const BatchRunRequest& request, QStringList& temporaryFiles) {
    const std::shared_ptr<Logger> log = batchLogger();
    // Made, noted, filled and saved before a signal ends the run.
    const EndingSignalsDeferred untilSaved;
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
        NoteRunFile(copyPath);
        temporaryFiles << copyPath;
        log->debug()->Write(copyPath);
        log->debug()->Write(QStringLiteral("\n"));
    }
    bool copied = false;
    QString reason;
    for (int attempt = 0; attempt < 11 && !copied && !copyPath.isEmpty(); ++attempt) {
        QThread::msleep(100);
        copied = RemoveName(copyPath) && CopyFileSafely(request.projectFile, copyPath, &reason);
    }
    if (!copied) {
        log->error()->Write(
            copyPath.isEmpty()
                ? QStringLiteral("Failed to copy to temp file.\n")
                : QStringLiteral("Failed to copy to temp file %1: %2.\n").arg(copyPath, reason));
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
