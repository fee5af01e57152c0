/*
 * Moves the result files of a folder into a hidden keep folder inside it before a run, then
 * removes the ones the run replaced and brings the rest back. SetAside builds the object and does
 * the moving; Finish or PutBack ends it, and the first of the two to be called is the one that
 * counts. The list of kept files also lives on disk in a mark file, rewritten as the list changes,
 * so that a later process can rebuild the object from it and settle it the same way. A kept file
 * is touched only while device, inode, size and time still match what was recorded.
 */
#include "kestr/KestrEarlierResults.h"
#include "framework/SaveFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace kestr {

const char KestrEarlierResults::kMark[] = "harlo: earlier KESTR results kept aside";
const char KestrEarlierResults::kFolderPrefix[] = ".harlo_earlier_results_";

namespace {

// The leading dot hides the mark, so a listing of the keep folder sees it only with QDir::Hidden.
const char kMarkFile[] = ".harlo_kept";

// The POSIX calls below take bytes in the file system's encoding, not a QString.
QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// The result files of a folder as the clean-up names them: regular files, links left alone.
QStringList ResultFiles(const QString& folder) {
    QStringList names;
    // QDir::System also lists sockets, pipes and dangling links, and isFile() follows a link to
    // its target, so both tests below are needed. The name filters ignore case, so "A.DAT" is a
    // result file too.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.dat"), QStringLiteral("*.bin")}, QDir::Files | QDir::System);
    for (const QFileInfo& file : files)
        if (!file.isSymLink() && file.isFile()) names << file.fileName();
    return names;
}

// A file's last change in nanoseconds, as the marks keep it.
qint64 ModifiedNs(const struct stat& info) {
    // The cast comes before the product so that the product is 64-bit whatever the width of
    // time_t. 5 s and 7 ns give 5000000007.
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

QString NativePath(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

}  // namespace

KestrEarlierResults::KestrEarlierResults(QString folder, std::shared_ptr<harlo::Logger> logger)
    : folder_(std::move(folder)), logger_(std::move(logger)) {}

// Destruction puts nothing back. An object dropped without Finish or PutBack leaves its keep
// folder and mark on disk, for PutBackInterrupted to settle once this process has ended.
KestrEarlierResults::~KestrEarlierResults() = default;

QStringList KestrEarlierResults::names() const {
    QStringList list;
    for (const Kept& file : kept_) list << file.name;
    return list;
}

// Writes the whole mark anew from the current members: the kMark line, the folder, the pid, then
// one line of six space-separated fields per file. Percent encoding keeps spaces and line breaks
// out of the names, so "a b.dat" is stored as "a%20b.dat" and a reader can split at single spaces.
bool KestrEarlierResults::WriteMark() const {
    QString text = QString::fromLatin1(kMark) + QLatin1Char('\n');
    text +=
        QStringLiteral("folder %1\n").arg(QString::fromLatin1(QUrl::toPercentEncoding(folder_)));
    text += QStringLiteral("pid %1\n").arg(::getpid());
    const auto line = [](const char* kind, const Kept& file) {
        // The name must be filled in last. Its percent codes, such as "%20", look like place
        // markers, and an arg call after it would replace them.
        return QStringLiteral("%1 %2 %3 %4 %5 %6\n")
            .arg(QLatin1String(kind))
            .arg(file.device)
            .arg(file.inode)
            .arg(file.size)
            .arg(file.modified)
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(file.name)));
    };
    for (const Kept& file : kept_) text += line("file", file);
    if (!input_.name.isEmpty()) text += line("input", input_);
    return harlo::WriteFileWhole(QDir(keep_).filePath(QLatin1String(kMarkFile)), text.toUtf8());
}

// lstat looks at the entry itself, so a link put in the file's place fails the S_ISREG test even
// when it points at the same file. Linking and renaming leave the four compared values as they
// were.
bool KestrEarlierResults::StillOurs(const Kept& file) const {
    struct stat info {};
    if (::lstat(Native(QDir(keep_).filePath(file.name)).constData(), &info) != 0) return false;
    return S_ISREG(info.st_mode) && quint64(info.st_dev) == file.device &&
           quint64(info.st_ino) == file.inode && qint64(info.st_size) == file.size &&
           ModifiedNs(info) == file.modified;
}

// Links the file under its old name first and drops the kept name second, so at every moment it
// has at least one name. A link that fails for whatever reason leaves the file in the keep folder
// and gives false. The keep folder lies inside the results folder, since a hard link can't cross
// file systems.
bool KestrEarlierResults::MoveBack(const Kept& file) const {
    const QByteArray from = Native(QDir(keep_).filePath(file.name));
    const QByteArray to = Native(QDir(folder_).filePath(file.name));
    // A link never replaces a file that is there: a name the run wrote keeps the run's file.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
}

// Must run after the files have been moved or removed, because it decides by what is left in the
// folder. On success it clears keep_ and kept_, so a second call returns at once.
void KestrEarlierResults::RemoveKeepFolder() {
    if (keep_.isEmpty()) return;
    QList<Kept> remaining;
    for (const Kept& file : kept_)
        if (StillOurs(file)) remaining << file;
    const QStringList others = QDir(keep_).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    // The mark has to be the sole entry. A file that is not ours blocks the removal just as a kept
    // one does.
    if (others == QStringList{QLatin1String(kMarkFile)}) {
        QFile::remove(QDir(keep_).filePath(QLatin1String(kMarkFile)));
        // rmdir takes only an empty folder. If an entry appeared since the listing it fails, and
        // the code below writes the mark again.
        if (QDir().rmdir(keep_)) {
            keep_.clear();
            kept_.clear();
            return;
        }
    }
    // Something stays: the mark names what is still ours.
    kept_ = remaining;
    // The new mark carries this process's pid, so ReadLeftover passes the folder over for as long
    // as this process runs.
    WriteMark();
}

// Tries every kept file by itself, so one that can't return does not hold up the others. What is
// not moved stays in the keep folder and is named in a warning.
QStringList KestrEarlierResults::PutBackAll(const QString& why) {
    QStringList back;
    QStringList left;
    for (const Kept& file : kept_) {
        if (StillOurs(file) && MoveBack(file))
            back << file.name;
        else
            left << file.name;
    }
    // RemoveKeepFolder may clear keep_, and the warnings below still need the path.
    const QString keep = keep_;
    RemoveKeepFolder();
    if (!back.isEmpty())
        logger_->info()->Write(
            QStringLiteral("%1; the earlier results in %2 are back in place: %3.\n")
                .arg(why, QDir::toNativeSeparators(folder_), back.join(", ")));
    for (const QString& name : left)
        logger_->warning()->Write(
            QStringLiteral("The earlier %1 was not put back, since the folder holds a file of "
                           "that name; it is kept as %2.\n")
                .arg(NativePath(folder_, name), NativePath(keep, name)));
    return back;
}

KestrEarlierResults::Settled KestrEarlierResults::Settle(const QString& subject,
                                                         const QString& why) {
    Settled settled;
    // Listed before anything moves back, or the returned files would count as written by the run.
    // With a.dat and b.dat kept and only a.dat in the folder now, a.dat goes to replaced and b.dat
    // to putBack.
    settled.written = ResultFiles(folder_);
    QStringList notRemoved;
    QStringList notBack;
    for (const Kept& file : kept_) {
        if (settled.written.contains(file.name)) {
            if (StillOurs(file) && QFile::remove(QDir(keep_).filePath(file.name)))
                settled.replaced << file.name;
            else
                notRemoved << file.name;
        } else if (StillOurs(file) && MoveBack(file)) {
            settled.putBack << file.name;
        } else {
            notBack << file.name;
        }
    }
    const QString keep = keep_;
    RemoveKeepFolder();
    const QString folder = QDir::toNativeSeparators(folder_);
    // The texts go into one arg call, which replaces all markers at once, so a "%1" inside a path
    // is left as it is.
    if (!settled.replaced.isEmpty())
        logger_->info()->Write(QStringLiteral("%1 replaced the earlier results in %2: %3.\n")
                                   .arg(subject, folder, settled.replaced.join(", ")));
    if (!settled.putBack.isEmpty()) {
        // `why` is worded for a run that wrote nothing. When some results were written, the
        // message is built from `subject` instead, its first letter lowered to stand mid-sentence.
        if (settled.written.isEmpty())
            logger_->info()->Write(
                QStringLiteral("%1; the earlier results in %2 are back in place: %3.\n")
                    .arg(why, folder, settled.putBack.join(", ")));
        else
            logger_->info()->Write(QStringLiteral("The earlier results in %1 that %2 did not "
                                                  "replace are back in place: %3.\n")
                                       .arg(folder, subject.left(1).toLower() + subject.mid(1),
                                            settled.putBack.join(", ")));
    }
    for (const QString& name : notRemoved)
        logger_->warning()->Write(
            QStringLiteral("The earlier %1 was not removed; it is kept as %2.\n")
                .arg(NativePath(folder_, name), NativePath(keep, name)));
    for (const QString& name : notBack)
        logger_->warning()->Write(
            QStringLiteral("The earlier %1 was not put back; it is kept as %2.\n")
                .arg(NativePath(folder_, name), NativePath(keep, name)));
    return settled;
}

// runSucceeded only picks the wording of a log message. Which files go and which return depends on
// what is in the folder. A second call, or one after PutBack, gives an empty Settled.
KestrEarlierResults::Settled KestrEarlierResults::Finish(bool runSucceeded) {
    if (finished_) return {};
    finished_ = true;
    if (kept_.isEmpty()) {
        // A keep folder can exist without kept files, when it was made just for a mark naming the
        // engine input.
        RemoveKeepFolder();
        return {ResultFiles(folder_), {}, {}};
    }
    return Settle(QStringLiteral("The KESTR run"),
                  runSucceeded ? QStringLiteral("The KESTR run wrote no results")
                               : QStringLiteral("The KESTR run ended without results"));
}

// Shares finished_ with Finish, so it does nothing after it. With no files kept it still takes the
// keep folder away.
void KestrEarlierResults::PutBack() {
    if (finished_) return;
    finished_ = true;
    PutBackAll(QStringLiteral("No KESTR run was started"));
}

namespace {

// A keep folder an earlier process of this program left: its mark, this results folder, and a
// holder that is no longer running.
struct Leftover {
    QString folder;
    qint64 pid = 0;
    QStringList lines;
};

// Fills `leftover` only when every check holds; a folder that fails one is left untouched by the
// caller. The mark must be a regular file of this user, not a link, and at most 1048576 bytes
// long. The folder it names must equal `folder` as text, so another spelling of the same path does
// not match.
bool ReadLeftover(const QString& keep, const QString& folder, Leftover& leftover) {
    QFile mark(QDir(keep).filePath(QLatin1String(kMarkFile)));
    QFileInfo info(mark.fileName());
    if (info.isSymLink() || !info.isFile() || info.size() > 1 << 20 || info.ownerId() != ::getuid())
        return false;
    if (!mark.open(QIODevice::ReadOnly)) return false;
    const QStringList lines = QString::fromUtf8(mark.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 3 || lines[0] != QLatin1String(KestrEarlierResults::kMark)) return false;
    if (!lines[1].startsWith(QLatin1String("folder ")) ||
        QUrl::fromPercentEncoding(lines[1].mid(7).toLatin1()) != folder)
        return false;
    if (!lines[2].startsWith(QLatin1String("pid "))) return false;
    bool ok = false;
    leftover.pid = lines[2].mid(4).toLongLong(&ok);
    // Zero and negative numbers address process groups in kill, so they are refused before the
    // call. Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it
    // is gone; a refusal for lack of permission still proves a live one.
    if (!ok || leftover.pid <= 0) return false;
    // A live holder is a run still going, in this process or another.
    if (leftover.pid == ::getpid() || ::kill(pid_t(leftover.pid), 0) == 0 || errno != ESRCH)
        return false;
    leftover.folder = keep;
    // Drops the three heading lines. The empty piece after the last line break stays in the list
    // and is skipped later, as it does not split into six fields.
    leftover.lines = lines.mid(3);
    return true;
}

}  // namespace

namespace {

// The engine input an interrupted run's mark names, removed while it is still the file the run
// was given (same device, inode, size and time) and not `spare`.
void RemoveLeftInput(const QString& folder, const QStringList& markLines, const QString& spare,
                     const std::shared_ptr<harlo::Logger>& logger) {
    for (const QString& line : markLines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() != 6 || parts[0] != QLatin1String("input")) continue;
        const QString name = QUrl::fromPercentEncoding(parts[5].toLatin1());
        // A slash would lead out of the folder, so such a name is skipped.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == spare) continue;
        const QString path = QDir(folder).filePath(name);
        struct stat info {};
        if (::lstat(Native(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            quint64(info.st_dev) != parts[1].toULongLong() ||
            quint64(info.st_ino) != parts[2].toULongLong() ||
            qint64(info.st_size) != parts[3].toLongLong() ||
            ModifiedNs(info) != parts[4].toLongLong())
            continue;
        if (::unlink(Native(path).constData()) == 0)
            logger->info()->Write(
                QStringLiteral("The engine input %1 an interrupted KESTR run left is removed.\n")
                    .arg(QDir::toNativeSeparators(path)));
    }
}

}  // namespace

void KestrEarlierResults::PutBackInterrupted(const QString& folder,
                                             const std::shared_ptr<harlo::Logger>& logger,
                                             const QString& spare) {
    // The prefix begins with a dot, so QDir::Hidden is needed to find the folders.
    const QStringList keeps = QDir(folder).entryList(
        {QLatin1String(kFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : keeps) {
        Leftover leftover;
        if (!ReadLeftover(QDir(folder).filePath(name), folder, leftover)) continue;
        // Rebuilds the object the ended process held, so that Settle can treat its files as if
        // this process had moved them.
        KestrEarlierResults left(folder, logger);
        left.keep_ = leftover.folder;
        for (const QString& line : leftover.lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() != 6 || parts[0] != QLatin1String("file")) continue;
            Kept file;
            file.device = parts[1].toULongLong();
            file.inode = parts[2].toULongLong();
            file.size = parts[3].toLongLong();
            file.modified = parts[4].toLongLong();
            file.name = QUrl::fromPercentEncoding(parts[5].toLatin1());
            if (file.name.isEmpty() || file.name.contains(QLatin1Char('/'))) continue;
            // The mark names a file before its move, so the file may never have reached the keep
            // folder. StillOurs then fails for it in Settle, and the one in the results folder
            // stays untouched.
            left.kept_ << file;
        }
        left.finished_ = true;
        // What is in the folder now the interrupted run wrote: it replaced those names.
        left.Settle(QStringLiteral("An interrupted KESTR run"),
                    QStringLiteral("An interrupted KESTR run had kept results aside"));
        // Works on the lines read earlier, because Settle has by now removed the mark or rewritten
        // it without an input line.
        RemoveLeftInput(folder, leftover.lines, spare, logger);
    }
}

std::shared_ptr<KestrEarlierResults> KestrEarlierResults::SetAside(
    const QString& folder, std::shared_ptr<harlo::Logger> logger, const QString& engineInput) {
    // The constructor is private, which make_shared could not call.
    std::shared_ptr<KestrEarlierResults> earlier(new KestrEarlierResults(folder, logger));
    const QFileInfo input(engineInput);
    const bool inFolder =
        !engineInput.isEmpty() && QFileInfo(input.absolutePath()).canonicalFilePath() ==
                                      QFileInfo(folder).canonicalFilePath();
    // What an interrupted run kept aside comes back first when nothing has taken its place.
    PutBackInterrupted(folder, logger, inFolder ? input.fileName() : QString());
    // The input has to be written before SetAside is called. If it is absent here it is not
    // recorded, and if it changes later its size or time no longer matches the mark and
    // RemoveLeftInput leaves it.
    struct stat inputInfo {};
    if (inFolder && ::lstat(Native(engineInput).constData(), &inputInfo) == 0 &&
        S_ISREG(inputInfo.st_mode)) {
        earlier->input_.name = input.fileName();
        earlier->input_.device = quint64(inputInfo.st_dev);
        earlier->input_.inode = quint64(inputInfo.st_ino);
        earlier->input_.size = qint64(inputInfo.st_size);
        earlier->input_.modified = ModifiedNs(inputInfo);
    }

    // Listed after the interrupted runs are settled, so results that have just come back are set
    // aside with the others.
    const QStringList names = ResultFiles(folder);
    // With no results to keep, a mark is still left while an input is to be accounted for.
    if (names.isEmpty() && earlier->input_.name.isEmpty()) return earlier;
    // Made inside the results folder so that the renames below stay on one file system. The X's
    // are replaced to give a name not yet taken.
    QTemporaryDir keep(
        QDir(folder).filePath(QLatin1String(kFolderPrefix) + QStringLiteral("XXXXXX")));
    if (!keep.isValid()) {
        for (const QString& name : names)
            logger->error()->Write(
                QStringLiteral("Failed to cleanup result folder: file %1 can't be removed.\n")
                    .arg(NativePath(folder, name)));
        return earlier;
    }
    // Otherwise the destructor of `keep` would delete the folder and the results in it when this
    // function returns.
    keep.setAutoRemove(false);
    earlier->keep_ = keep.path();
    // The mark goes in first and names each file before it moves (a rename keeps the inode and
    // the time), so a folder of ours never holds a file its mark does not name.
    earlier->WriteMark();
    for (const QString& name : names) {
        const QByteArray from = Native(QDir(folder).filePath(name));
        struct stat info {};
        bool moved = ::lstat(from.constData(), &info) == 0 && S_ISREG(info.st_mode);
        if (moved) {
            Kept file;
            file.name = name;
            file.device = quint64(info.st_dev);
            file.inode = quint64(info.st_ino);
            file.size = qint64(info.st_size);
            file.modified = ModifiedNs(info);
            earlier->kept_ << file;
            // The order matters: without a written mark there is no rename, and StillOurs then
            // confirms that the file moved is the one lstat saw.
            moved = earlier->WriteMark() &&
                    ::rename(from.constData(),
                             Native(QDir(earlier->keep_).filePath(name)).constData()) == 0 &&
                    earlier->StillOurs(file);
            if (!moved) earlier->kept_.removeLast();
        }
        if (!moved)
            logger->error()->Write(
                QStringLiteral("Failed to cleanup result folder: file %1 can't be removed.\n")
                    .arg(NativePath(folder, name)));
    }
    // Entries taken back after a failed move are still in the last mark written, so it is written
    // once more.
    earlier->WriteMark();
    if (earlier->kept_.isEmpty()) {
        // With an input recorded the folder stays, as its mark is what lets a later process find
        // that input.
        if (earlier->input_.name.isEmpty()) earlier->RemoveKeepFolder();
        return earlier;
    }
    logger->info()->Write(
        QStringLiteral("The earlier results in %1 are kept in %2 until the run has written its "
                       "own: %3.\n")
            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(earlier->keep_),
                 earlier->names().join(", ")));
    return earlier;
}

}  // namespace kestr
