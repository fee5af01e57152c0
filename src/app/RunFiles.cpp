#include "app/RunFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace harlo {

namespace {

constexpr int kMaxRunFiles = 32;
constexpr int kMaxMarks = 4;
constexpr std::size_t kMaxPath = 4096;
// A mark lists a few dozen names at most; a larger file is not one.
constexpr qint64 kMaxMarkBytes = 1024 * 1024;
// The head of a mark that records its files; a mark of the earlier kind, names alone, proves
// nothing and is left alone.
constexpr char kMarkHead[] = "harlo run files 2\n";
constexpr char kProjectPrefix[] = "project ";
constexpr char kMarkPrefix[] = ".harlo-run-";

// Paths in buffers the signal handler reads without allocation; a slot counts once `noted` is
// set, after its path is complete.
char runFiles[kMaxRunFiles][kMaxPath];
std::atomic<bool> noted[kMaxRunFiles];

// This run's marks, one per folder that holds a noted file: the path for the signal handler,
// the open (and locked) file, and the folder it serves.
char markPaths[kMaxMarks][kMaxPath];
std::atomic<bool> marked[kMaxMarks];
int markFds[kMaxMarks] = {-1, -1, -1, -1};

QHash<QString, int>& MarkOfFolder() {
    static QHash<QString, int> marks;
    return marks;
}

QString& RunProjectName() {
    static QString name;
    return name;
}
QString& RunProjectPath() {
    static QString path;
    return path;
}

// The record last written for each noted slot, so that an unchanged file is not written again.
QHash<int, QByteArray>& LastRecords() {
    static QHash<int, QByteArray> records;
    return records;
}

// "dev ino size mtime-seconds mtime-nanoseconds" of a file as it is now; empty when it is none.
QByteArray Identity(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + '\t' +
           QByteArray::number(qulonglong(info.st_ino)) + '\t' +
           QByteArray::number(qlonglong(info.st_size)) + '\t' +
           QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '\t' +
           QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}
QByteArray Encoded(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

// The slot of this run's mark in `folder`, made and locked on first use; -1 when none can be
// made (the files are then still removed at the run's end, only not after a kill).
int MarkFor(const QString& folder) {
    auto found = MarkOfFolder().constFind(folder);
    if (found != MarkOfFolder().constEnd()) return found.value();
    int slot = 0;
    while (slot < kMaxMarks && marked[slot].load()) ++slot;
    QByteArray pattern = QFile::encodeName(folder) + '/' + kMarkPrefix + "XXXXXX";
    if (slot == kMaxMarks || pattern.size() >= static_cast<int>(kMaxPath)) return -1;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC | O_APPEND);
    if (fd < 0) return -1;
    // Locked before it says whose it is: a later run takes only a mark nobody holds, and one
    // that cleans up meanwhile finds this one without its line and leaves it.
    const QByteArray head =
        QByteArray(kMarkHead) + kProjectPrefix + QFile::encodeName(RunProjectName()) + '\n';
    if (::flock(fd, LOCK_EX) != 0 || !WriteAll(fd, head)) {
        ::unlink(pattern.constData());
        ::close(fd);
        return -1;
    }
    std::memcpy(markPaths[slot], pattern.constData(), static_cast<std::size_t>(pattern.size()));
    markPaths[slot][pattern.size()] = '\0';
    markFds[slot] = fd;
    marked[slot].store(true);
    MarkOfFolder().insert(folder, slot);
    return slot;
}

bool IsListableName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.startsWith(kMarkPrefix);
}

// A file this user made, in no other hands: a regular file of this user's, not a link, with no
// other name.
bool IsOwnPlainFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// What a dead run's mark says: its project's name and, per listed name, the file's last
// recorded identity.
struct DeadRunsMark {
    QString project;
    QHash<QByteArray, QByteArray> records;
};

// Nothing when the open file `fd`, which the caller holds locked, is no such mark.
std::optional<DeadRunsMark> ReadDeadRunsMark(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !IsOwnPlainFile(info) || info.st_size > kMaxMarkBytes)
        return std::nullopt;
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        content.append(buffer, static_cast<int>(got));
        if (content.size() > kMaxMarkBytes) return std::nullopt;
    }
    if (!content.startsWith(kMarkHead)) return std::nullopt;
    QList<QByteArray> lines = content.mid(static_cast<int>(std::strlen(kMarkHead))).split('\n');
    // The last piece is what follows the last line end: empty, or a record cut short by the kill.
    lines.removeLast();
    if (lines.isEmpty() || !lines.first().startsWith(kProjectPrefix)) return std::nullopt;
    DeadRunsMark mark;
    mark.project = QFile::decodeName(lines.takeFirst().mid(int(std::strlen(kProjectPrefix))));
    for (const QByteArray& line : lines) {
        // The name may hold tabs; the identity's five numbers follow the last five.
        int at = line.size();
        for (int field = 0; field < 5 && at > 0; ++field) at = line.lastIndexOf('\t', at - 1);
        if (at <= 0) continue;
        mark.records.insert(line.left(at), line.mid(at + 1));
    }
    return mark;
}

// A regular expression piece of six characters of a temporary name.
const QString kRandom = QStringLiteral("[A-Za-z0-9]{6}");

}  // namespace

void SetRunProject(const QString& projectFile) {
    RunProjectName() = QFileInfo(projectFile).fileName();
    RunProjectPath() = QFileInfo(projectFile).absoluteFilePath();
}

namespace {

// Appends the slot's file's record to its folder's mark when it changed since the last one.
void RecordSlot(int slot) {
    const QByteArray identity = Identity(runFiles[slot]);
    if (identity.isEmpty() || LastRecords().value(slot) == identity) return;
    const QFileInfo file(QFile::decodeName(runFiles[slot]));
    const int mark = MarkFor(file.absolutePath());
    if (mark < 0) return;
    if (WriteAll(markFds[mark], QFile::encodeName(file.fileName()) + '\t' + identity + '\n'))
        LastRecords().insert(slot, identity);
}

}  // namespace

void NoteRunFile(const QString& path) {
    const QByteArray encoded = Encoded(path);
    if (encoded.isEmpty() || encoded.size() >= static_cast<int>(kMaxPath)) return;
    for (int slot = 0; slot < kMaxRunFiles; ++slot)
        if (noted[slot].load() && encoded == runFiles[slot]) {
            RecordSlot(slot);
            return;
        }
    for (int slot = 0; slot < kMaxRunFiles; ++slot) {
        if (noted[slot].load()) continue;
        std::memcpy(runFiles[slot], encoded.constData(), static_cast<std::size_t>(encoded.size()));
        runFiles[slot][encoded.size()] = '\0';
        LastRecords().remove(slot);
        noted[slot].store(true);
        // The mark comes first, so that the file's folder holds one before the file is written.
        MarkFor(QFileInfo(QFile::decodeName(encoded)).absolutePath());
        RecordSlot(slot);
        return;
    }
}

void RecordRunFiles() {
    for (int slot = 0; slot < kMaxRunFiles; ++slot)
        if (noted[slot].load()) RecordSlot(slot);
}

bool HasRunFileForm(const QString& name, const QString& projectFile) {
    const QFileInfo project(projectFile);
    if (project.fileName().isEmpty()) return false;
    // The copies a run makes: its working copy of a plain project, the split-table copy and the
    // engine's copy (each of the project or of an earlier copy), their backups. Each carries a
    // random part; the project itself and its own backups carry none and are never a run's.
    const QString base = QRegularExpression::escape(project.completeBaseName());
    const bool plain = project.suffix() == QLatin1String("harlo");
    const QString own = plain ? QStringLiteral("%1_run_%2\\.harloe").arg(base, kRandom)
                              : QStringLiteral("%1\\.%2").arg(
                                    base, QRegularExpression::escape(project.suffix()));
    const QString copy =
        QStringLiteral("^(?:(?:\\.run_%1_|tmp_%1_)+%2|%3)(?:\\.bak(?:\\.\\d+)?)?$")
            .arg(kRandom, plain ? own : QStringLiteral("(?:%1)").arg(own),
                 plain ? own : QStringLiteral("(?!)"));
    // The engine input, named after the base name of what the engine is given (the project or
    // one of its copies) with a random part of its own.
    QString engineBase = project.fileName().section(QLatin1Char('.'), 0, 0);
    engineBase.replace(QStringLiteral("harlo"), QStringLiteral("veldra"));
    engineBase.remove(QStringLiteral("__"));
    const QString input =
        QStringLiteral("^veldraxml_(?:tmp_%1_)?%2%3(?:_run_%1)+\\.xmle?$")
            .arg(kRandom, QRegularExpression::escape(engineBase),
                 plain ? QStringLiteral("_run_") + kRandom : QString());
    return QRegularExpression(copy).match(name).hasMatch() ||
           QRegularExpression(input).match(name).hasMatch();
}

bool IsRunFile(const QString& path) {
    const QByteArray encoded = Encoded(path);
    for (int slot = 0; slot < kMaxRunFiles; ++slot)
        if (noted[slot].load() && encoded == runFiles[slot]) return true;
    return false;
}

void RemoveRunFiles() {
    for (int slot = 0; slot < kMaxRunFiles; ++slot) {
        if (!noted[slot].load()) continue;
        noted[slot].store(false);
        QFile::remove(QFile::decodeName(runFiles[slot]));
    }
    LastRecords().clear();
    // The marks last, still locked as they go: what they list is gone now.
    for (int slot = 0; slot < kMaxMarks; ++slot) {
        if (!marked[slot].load()) continue;
        marked[slot].store(false);
        ::unlink(markPaths[slot]);
        ::close(markFds[slot]);
        markFds[slot] = -1;
    }
    MarkOfFolder().clear();
}

void RemoveRunFilesOnSignal() {
    for (int slot = 0; slot < kMaxRunFiles; ++slot)
        if (noted[slot].load()) ::unlink(runFiles[slot]);
    for (int slot = 0; slot < kMaxMarks; ++slot)
        if (marked[slot].load()) ::unlink(markPaths[slot]);
}

QStringList RemoveStaleRunFiles(const QString& folder) {
    static const QRegularExpression markName(QStringLiteral("^\\.harlo-run-[A-Za-z0-9]{6}$"));
    const QByteArray parent = QFile::encodeName(QDir(folder).absolutePath());
    QStringList removed;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!markName.match(entry).hasMatch()) continue;
        const QByteArray markPath = parent + '/' + QFile::encodeName(entry);
        const int fd =
            ::open(markPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        // A run that lives holds its mark locked; this one's own marks are locked too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const std::optional<DeadRunsMark> mark = ReadDeadRunsMark(fd);
        struct stat opened {};
        struct stat named {};
        // Still the mark that was judged, under its name.
        const bool sameMark = ::fstat(fd, &opened) == 0 &&
                              ::lstat(markPath.constData(), &named) == 0 &&
                              opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        if (mark && sameMark) {
            for (auto record = mark->records.cbegin(); record != mark->records.cend(); ++record) {
                const QByteArray& name = record.key();
                // The form is that of this run's own project's files, whatever the mark says its
                // project was: a planted mark cannot widen what goes.
                if (!IsListableName(name) || mark->project != RunProjectName() ||
                    !HasRunFileForm(QFile::decodeName(name), RunProjectPath()))
                    continue;
                const QByteArray path = parent + '/' + name;
                struct stat info {};
                // The very file the run recorded: another one in its place (a user's, a copy
                // unpacked with the mark) differs at least in device or inode.
                if (::lstat(path.constData(), &info) == 0 && IsOwnPlainFile(info) &&
                    Identity(path.constData()) == record.value() && ::unlink(path.constData()) == 0)
                    removed << QFile::decodeName(path);
            }
            ::unlink(markPath.constData());
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace harlo
