#pragma once

#include "framework/tests/support/Waits.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace harlo {

struct ProgramRun {
    int exitCode = -1000;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Why a test cannot run harlo under an address-space limit set through `bash` (the shell it
// found), or nullptr where it can: AddressSanitizer reserves its shadow memory in the address
// space before main, so a sanitized harlo cannot start under such a limit.
inline const char* AddressLimitUnusable(const QString& bash) {
    if (bash.isEmpty()) return "no bash to set the address-space limit";
#if defined(__SANITIZE_ADDRESS__)
    return "AddressSanitizer reserves its shadow memory in the address space before main, so a "
           "sanitized harlo cannot start under this limit";
#else
    return nullptr;
#endif
}

// A quiet, display-less environment with `extra` over it: no usage reports (an empty
// installation settings file), offscreen platform, a private runtime folder.
inline QProcessEnvironment QuietProgramEnvironment(const QProcessEnvironment& extra = {}) {
    static QTemporaryDir scratch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", scratch.path());
    env.insert("HARLO_SETTINGS_FILE", scratch.filePath("none.ini"));
    // Window geometry and preferences stay out of the user's store.
    env.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    return env;
}

// Runs a program to its end in the quiet environment.
inline ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& extra = {}, const QString& folder = {}) {
    QProcess process;
    process.setProcessEnvironment(QuietProgramEnvironment(extra));
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ProgramRun run;
    if (!test::Ended(process, test::kRunMs)) {
        process.kill();
        test::Ended(process);
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

inline ProgramRun RunHarlo(const QStringList& arguments, const QProcessEnvironment& extra = {},
                           const QString& folder = {}) {
    return RunProgram(QStringLiteral(HARLO_PROGRAM), arguments, extra, folder);
}

// The whole folder, each file's name with a digest of its bytes: what a refused command line
// must leave as it was.
inline QStringList FolderDigest(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        files << name + " " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    }
    return files;
}

// Everything in a folder and below it, hidden files too, as sorted paths relative to it: what a
// run must leave as it found it.
inline QStringList TreeListing(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// -1 as a process exit status.
constexpr int kExitMinusOne = 255;

}  // namespace harlo
