/*
 * Makes one channel file per split by copying a source document, replacing the split variables in
 * the copy and putting the result in the target's place. A range text becomes a list of jobs, each
 * job runs as a task on the global thread pool, and the caller waits until all of them have
 * answered. The tasks share the variables table through a copied pointer, while each one logs into
 * a buffer of its own. The buffers reach the caller's logger only after the last task has
 * answered, so lines of different splits do not mix.
 */
#include "channel_builder/CbSplitFiles.h"

#include "engine_runs/BlockingRuns.h"
#include "framework/FileHelpers.h"
#include "framework/SaveFileWrite.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <future>
#include <vector>

namespace cb_data {

namespace {

// Without a table, or when the substitution reports failure, the text comes back as it was given,
// so a partly replaced copy never gets out.
QString Substituted(const QString& text, int split, const SplitFileInputs& inputs,
                    const harlo::Logger* logger) {
    QString copy = text;
    if (!inputs.table || !harlo::SubstituteSplitVariables(copy, inputs.table.get(), split, logger))
        return text;
    return copy;
}

QString Slashes(const QString& path) {
    return QDir::fromNativeSeparators(path);
}

// Level-tagged lines of one pool task, replayed later on the caller's thread.
class BufferLogger : public harlo::Logger {
public:
    // All levels write into the one list, which keeps the order of lines across levels. The level
    // number put before each line is read back by ReplayInto as a single character, so it has to
    // stay below 10.
    BufferLogger() : Logger(harlo::Logger::kLevelCount) {
        for (int n = 0; n < kLevelCount; ++n)
            levelSinks_[n] =
                std::make_shared<harlo::StringListPrefixLoggerSink>(QString::number(n), &lines_);
    }
    void ReplayInto(const harlo::Logger& target) const {
        // The first character picks the sink and the rest is the message: "2Failed" goes to the
        // warning sink as "Failed".
        for (const QString& line : lines_) {
            const int level = line.left(1).toInt();
            LoggerSinkOf(target, level)->Write(line.mid(1));
        }
    }

private:
    static harlo::LoggerSink* LoggerSinkOf(const harlo::Logger& logger, int level) {
        // The cases have to follow the numbering the constructor uses for levelSinks_, because
        // that index is the prefix being decoded here.
        switch (level) {
            case 0:
                return logger.fatal();
            case 1:
                return logger.error();
            case 2:
                return logger.warning();
            case 3:
                return logger.info();
            case 4:
                return logger.debug();
            default:
                return logger.trace();
        }
    }
    QStringList lines_;
};

}  // namespace

LooseSplitRange ParseLooseSplitRange(const QString& text) {
    // "3:7" gives 3 and 7. "5" gives 5 and 1, and ":4" gives 4 and 1, because the empty part is
    // dropped before the parts are counted.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    LooseSplitRange range;
    range.first = parts.size() > 0 ? parts[0].toInt() : 1;
    range.last = parts.size() > 1 ? parts[1].toInt() : 1;
    return range;
}

QString RunDocumentTaskName(const QString& runDocument) {
    QString name = QFileInfo(runDocument).baseName();
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('\t'), QLatin1Char('_'));
    return name;
}

QString SplitFilePath(const QString& folder, const QString& name, int split,
                      const QString& suffix) {
    // The arg call with several strings fills all places in one pass, so a "%2" inside the folder
    // or the name stays plain text.
    return QStringLiteral("%1/%2_%3.%4").arg(folder, name, QString::number(split), suffix);
}

bool ReplaceSplitVariablesInFile(const QString& path, int split, const SplitFileInputs& inputs,
                                 const std::shared_ptr<harlo::Logger>& logger) {
    QDomDocument document;
    // Goes in as "detect" and is compared with kReadEncrypted when saving, which is how the
    // rewritten file keeps the form it was read in.
    int mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(path, logger, document, mode)) return false;
    const QDomElement root = document.documentElement();
    const bool farm = inputs.synthesisMode == 1;
    // A missing CascadeList or OPTIONS gives null elements, so its loop does not run and the
    // document is still saved.
    for (QDomElement component = root.firstChildElement(QStringLiteral("CascadeList"))
                                     .firstChildElement(QStringLiteral("Component"));
         !component.isNull();
         component = component.nextSiblingElement(QStringLiteral("Component"))) {
        // Separators are converted after the substitution, so those that come from a variable's
        // value are converted too.
        QString file = Slashes(Substituted(component.attribute(QStringLiteral("filename")), split,
                                           inputs, logger.get()));
        // A path starting with "~" stands for the work folder of the run target, so it must not go
        // through the mapping of local paths.
        if (farm && !file.startsWith(QLatin1Char('~')) && inputs.toLinuxPath)
            file = inputs.toLinuxPath(file);
        component.setAttribute(QStringLiteral("filename"), file);
        // The attributes are written back even when they were missing, so every component leaves
        // with both a filename and a mult.
        component.setAttribute(
            QStringLiteral("mult"),
            Substituted(component.attribute(QStringLiteral("mult")), split, inputs, logger.get()));
    }
    for (QDomElement param = root.firstChildElement(QStringLiteral("OPTIONS"))
                                 .firstChildElement(QStringLiteral("param"));
         !param.isNull(); param = param.nextSiblingElement(QStringLiteral("param"))) {
        const QString label = param.attribute(QStringLiteral("label"));
        QString value =
            Substituted(param.attribute(QStringLiteral("value")), split, inputs, logger.get());
        if (inputs.synthesisMode == 0 && (label == QLatin1String("Working Directory") ||
                                          label == QLatin1String("Result Directory")))
            value = Slashes(value);
        // On the farm the window's option replaces whatever folder the file names, including a
        // value just substituted.
        if (farm && label == QLatin1String("Working Directory")) value = inputs.linuxWorkDirectory;
        if (farm && label == QLatin1String("Ramp File") && !value.startsWith(QLatin1Char('~'))) {
            const QFileInfo info(Slashes(value));
            // Only a ramp file that exists here is mapped; any other value stays as substituted.
            // The absolute path is used because a relative one has a meaning only in this
            // process's current folder.
            if (info.exists() && inputs.toLinuxPath)
                value = inputs.toLinuxPath(info.absoluteFilePath());
        }
        param.setAttribute(QStringLiteral("value"), value);
    }
    return harlo::SaveStringToFileMaybeEncrypted(document.toString(1), path, logger,
                                                 mode == harlo::kReadEncrypted);
}

bool PrepareSplitFile(const QString& source, const QString& target, int split,
                      const SplitFileInputs& inputs, const std::shared_ptr<harlo::Logger>& logger) {
    logger->info()->Write(
        QStringLiteral("Preparing data for split %1 into file '%2'...\n").arg(split).arg(target));
    // A private folder per preparation: no other process or split can own or foresee the name,
    // and it goes away with its contents whatever the outcome.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/with_replaced_vars_XXXXXX"));
    // An invalid temporary folder gives an empty path, which the next check reports as a failed
    // copy.
    const QString copy =
        folder.isValid()
            ? folder.filePath(QStringLiteral("with_replaced_vars_") + QString::number(split))
            : QString();
    QString reason;
    if (copy.isEmpty() || !harlo::CopyFileSafely(source, copy, &reason)) {
        logger->error()->Write(
            QStringLiteral("Failed to copy to the local file %1: %2\n").arg(copy, reason));
        return false;
    }
    // A copy of a read-only source can be read-only itself, and the rewrite below saves in place.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    if (!ReplaceSplitVariablesInFile(copy, split, inputs, logger)) {
        logger->error()->Write(
            QStringLiteral("Failed to replace variables in file %1\n").arg(copy));
        return false;
    }
    // The old target is removed only once the rewritten copy is complete, so a failed read or
    // substitution leaves an existing target as it was.
    if (!harlo::RemoveName(target)) {
        logger->error()->Write(QStringLiteral("Failed to remove file %1\n").arg(target));
        return false;
    }
    if (!harlo::CopyFileSafely(copy, target, &reason)) {
        logger->error()->Write(
            QStringLiteral("Failed to copy to file %1: %2\n").arg(target, reason));
        return false;
    }
    logger->info()->Write(
        QStringLiteral("Data for split %1 is ready in file '%2'.\n").arg(split).arg(target));
    return true;
}

bool PrepareSplitFiles(const QString& source, const std::vector<SplitFileJob>& jobs,
                       const SplitFileInputs& inputs,
                       const std::shared_ptr<harlo::Logger>& logger) {
    std::vector<std::shared_ptr<BufferLogger>> buffers;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        buffers.push_back(std::make_shared<BufferLogger>());
    const bool ok = harlo::RunTaskWithEventLoop([&]() {
        std::vector<std::future<bool>> futures;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // Shared because a promise can only be moved, while a callable kept in a std::function
            // has to be copyable.
            auto done = std::make_shared<std::promise<bool>>();
            futures.push_back(done->get_future());
            // Each task holds its own copies of the inputs.
            QThreadPool::globalInstance()->start(
                [done, source, job = jobs[i], inputs, buffer = buffers[i]]() {
                    done->set_value(PrepareSplitFile(source, job.target, job.split, inputs,
                                                     std::shared_ptr<harlo::Logger>(buffer)));
                });
        }
        bool all = true;
        // get() stands before "&&" so that every task is waited for even after one has failed. The
        // other order would skip the wait, and the replay below could read a buffer that is still
        // being written.
        for (auto& future : futures) all = future.get() && all;
        return all;
    });
    for (const auto& buffer : buffers) buffer->ReplayInto(*logger);
    return ok;
}

bool SaveSplitFilesWithoutSynthesis(const QString& runDocument, const QString& splits,
                                    const SplitFileInputs& inputs,
                                    const std::shared_ptr<harlo::Logger>& logger) {
    const LooseSplitRange range = ParseLooseSplitRange(splits);
    const QFileInfo info(runDocument);
    const QString folder = Slashes(info.absolutePath());
    const QString suffix =
        info.suffix() == QLatin1String("xml") ? QStringLiteral("xml") : QStringLiteral("xmle");
    // The name stops at the first dot while the suffix starts after the last one: "run.v2.xml"
    // gives "run_3.xml" for split 3.
    const QString name = RunDocumentTaskName(runDocument);
    std::vector<SplitFileJob> jobs;
    // Both bounds are included. A first bound above the last makes no jobs, and so no files.
    for (int n = range.first; n <= range.last; ++n)
        jobs.push_back({n, SplitFilePath(folder, name, n, suffix)});
    return PrepareSplitFiles(runDocument, jobs, inputs, logger);
}

}  // namespace cb_data
