/*
 * Runs the installation's usage report program and answers which ssh, scp and converter programs
 * to use and what the version strings are. ReportUsage works on one process-wide state behind a
 * mutex: the first report looks the program up, and the outcome, a program path or reporting
 * switched off, holds for the rest of the process. The ssh and scp paths are also looked up once
 * and kept, whereas the ssh options and the converter path are worked out on each call.
 */
#include "framework/UsageReporter.h"

#include "framework/BuildInfo.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <mutex>

namespace harlo {

namespace {

// Process-wide reporter state; every report threads through the lock.
struct ReporterState {
    // Guards both fields below; hold it for every read or write of them.
    std::mutex lock;
    // Goes from true to false at most once and is never set back.
    bool enabled = true;
    // Empty until a look-up has succeeded; once filled, it has passed IsStartableProgram.
    QString program;
};

ReporterState& Reporter() {
    // A function-local static is built on first use, and C++ makes that safe when several threads
    // arrive together.
    static ReporterState state;
    return state;
}

// Made before main runs, as the version providers promise.
const QString kVersion = QStringLiteral("4.200.15");
const QString kLongName = QStringLiteral("Harlo Link Workbench");
// "external build: yyyy-MM-dd HH:mm UTC <revision>": six blank-separated words, which the
// start-up's build tag relies on (date third, revision sixth).
const QString kBuild =
    QStringLiteral("external build: %1 UTC %2")
        .arg(QStringLiteral(HARLO_BUILD_STAMP), QStringLiteral(HARLO_SOURCE_REVISION));

// A configured path is returned without a check that it exists; only its separators are adapted to
// the platform.
QString FindProgram(const QString& settingKey, const QString& fallbackName) {
    const QString configured = InstallSetting(settingKey).toString();
    if (!configured.isEmpty()) return QDir::toNativeSeparators(configured);
    // From the absolute folders of PATH only, as every start looks a bare name up.
    return ProgramToStart(fallbackName);
}

}  // namespace

QStringList UsageReportArguments(const QString& feature) {
    const QString tool =
        InstallSetting(QStringLiteral("usage/tool_name"), QStringLiteral("HARLO")).toString();
    QStringList arguments{QStringLiteral("--tool=") + tool,
                          QStringLiteral("--version=") + kVersion};
    // A colon marks a tag: "solve:3" becomes --tag=solve:3, while "solve" becomes --feature=solve.
    // An empty feature leaves just the tool and the version.
    if (!feature.isEmpty()) {
        if (feature.contains(QLatin1Char(':')))
            arguments << QStringLiteral("--tag=") + feature.trimmed();
        else
            arguments << QStringLiteral("--feature=") + feature.trimmed();
    }
    return arguments;
}

void ReportUsage(const QString& feature) {
    QString program;
    {
        ReporterState& state = Reporter();
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.enabled) return;
        if (state.program.isEmpty()) {
            const QString configured =
                InstallSetting(QStringLiteral("usage/report_program")).toString();
            if (configured.isEmpty() || !QFileInfo(configured).isFile()) {
                state.enabled = false;
                return;
            }
            state.program = ProgramToStart(configured);
            if (!IsStartableProgram(state.program)) {
                // Cleared so that a non-empty program in the state is one that passed the check.
                state.program.clear();
                state.enabled = false;
                return;
            }
        }
        // Copied under the lock and run after its release; otherwise every other report would wait
        // until this program had finished.
        program = state.program;
    }
    // The result is dropped, so a failed start goes unnoticed and does not switch reporting off.
    QProcess::execute(program, UsageReportArguments(feature));
}

QString RunCountBucket(int first1, int last1, int first2, int last2) {
    // Both ranges are inclusive and may run in either direction. The product is formed in double
    // because two int ranges can exceed an int. Ranges 1 to 3 and 1 to 4 give 3 * 4 = 12 runs, e =
    // 3 and so "8-15".
    const double runs = double(std::abs(last2 - first2) + 1) * double(std::abs(last1 - first1) + 1);
    const int e = static_cast<int>(std::log2(runs));
    if (e == 0) return QStringLiteral("1");
    return QStringLiteral("%1-%2").arg(1LL << e).arg((1LL << (e + 1)) - 1);
}

QString DefaultSshProgram() {
    // Looked up once per process, so a later change of the setting takes effect only after a
    // restart.
    static const QString program =
        FindProgram(QStringLiteral("ssh/program"), QStringLiteral("ssh"));
    return program;
}

QString DefaultScpProgram() {
    static const QString program =
        FindProgram(QStringLiteral("ssh/scp_program"), QStringLiteral("scp"));
    return program;
}

QStringList DefaultSshOptions() {
    static const QStringList builtIn{
        QStringLiteral("-o"),
        QStringLiteral("PreferredAuthentications=gssapi-with-mic,publickey,keyboard-interactive,"
                       "password"),
        QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("BatchMode=yes")};
    const QVariant configured = InstallSetting(QStringLiteral("ssh/options"));
    // A configured list replaces the built-in one as a whole; it has to repeat BatchMode if that
    // is still wanted.
    return configured.isValid() ? configured.toStringList() : builtIn;
}

namespace {

QString ConverterRelativePath() {
    return IsRunningOnLinux() ? QStringLiteral("bin/HARLO_converter/run_HARLO_converter.sh")
                              : QStringLiteral("bin/HARLO_converter/HARLO_converter.exe");
}

}  // namespace

// Does not look for the converter itself; call it once ConverterProgramPath has returned empty,
// since the text states the file as missing.
QString ConverterMissingProblem() {
    const QString relative = ConverterRelativePath();
    const QString installation = QDir::cleanPath(
        (QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString()) +
        QStringLiteral("/.."));
    const QString variable = qEnvironmentVariable("HARLO_INSTALL_DIR");
    const QString second = variable.isEmpty()
                               ? QStringLiteral("HARLO_INSTALL_DIR is not set")
                               : QStringLiteral("HARLO_INSTALL_DIR (%1) does not hold it either")
                                     .arg(QDir::cleanPath(variable));
    // The three texts go in through one arg call, so a percent sign and digit inside a folder name
    // is not taken for another placeholder.
    return QStringLiteral(
               "HARLO Converter Not Found::Failed to find HARLO_Converter application: %1 is not "
               "in the installation folder %2, and %3. Install the converter as %2/%1, or set "
               "HARLO_INSTALL_DIR to a folder that holds %1.")
        .arg(relative, installation, second);
}

QString ConverterProgramPath(const Logger* logger) {
    const QString relative = ConverterRelativePath();
    const QString path = ResolveInstalledProgramPath(relative, logger);
    if (path.isEmpty() && logger)
        logger->error()->Write(
            QStringLiteral("Failed to find HARLO_converter under HARLO install folder.\n"));
    return path;
}

QString ProgramVersion() {
    return kVersion;
}
QString ProgramLongName() {
    return kLongName;
}
QString BuildString() {
    return kBuild;
}
QString VersionBanner() {
    return QStringLiteral("%1 version %2 %3").arg(kLongName, kVersion, kBuild);
}
// With the version in front, the words of the build text move up by one: the date is the fourth
// word and the revision the seventh.
QString VersionAndBuild() {
    return QStringLiteral("%1 %2").arg(kVersion, kBuild);
}

}  // namespace harlo
