#pragma once

#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace harlo {
class HarloProjectXml;
class VeldraProjectAccessor;
}  // namespace harlo

namespace veldra {

// Validates the open project for every column and split of a run before the engine starts.
class PreSimulationChecker : public harlo::LoggableObject {
public:
    // Label, on/off, place (1 = simulation options tree, 0 = environment settings).
    using Highlight = std::function<void(const QString&, bool, int)>;
    // Title, text, simulation type; true means "ignore every further missing file".
    using Message = std::function<bool(const QString&, const QString&, int)>;

    PreSimulationChecker(harlo::HarloProjectXml* project, int firstColumn, int lastColumn,
                         int firstSplit, int lastSplit, std::shared_ptr<harlo::Logger> logger);
    ~PreSimulationChecker() override;

    // Simulation type 0 is a local run, 1 a batch-farm run.
    bool CheckRange(int simulationType, bool oneStep, Highlight highlight, Message message);

    // The "Title::text" of the last problem reported at FATAL; empty when none was. The window
    // shows FATAL texts in a box only and writes this into its log as well.
    const QString& LastProblem() const { return lastProblem_; }

    // "{'a','b'}", "[a b]", "a,b" or "a b" as its items, empty items kept.
    static QStringList ParseValueList(const QString& text);

private:
    bool CheckRun(bool& ignore, int simulationType, bool oneStep, const Highlight& highlight,
                  const Message& message);
    bool CheckLocalEnvironment(const Highlight& highlight);
    bool CheckFarmEnvironment(const Highlight& highlight);
    bool CheckDataChannels(bool& ignore, int simulationType, bool oneStepSynthesis,
                           const Highlight& highlight, const Message& message);
    bool CheckReceiverEqualisation();
    bool CheckModelFiles(bool& ignore, int simulationType, const Message& message);
    // FATAL "Title::text" between highlight on and off.
    void Report(const Highlight& highlight, const QString& label, int place, const QString& text);
    void Fatal(const QString& text);

    QString Substituted(const QString& text) const;
    QString ResolvedPath(const QString& text) const;
    bool FileExists(const QString& text) const;
    QString Value(int guiIndex, const QString& component = QString()) const;
    QString RawValue(int guiIndex, const QString& component) const;

    harlo::HarloProjectXml* project_;
    std::unique_ptr<harlo::VeldraProjectAccessor> accessor_;
    int firstColumn_;
    int lastColumn_;
    int firstSplit_;
    int lastSplit_;
    int currentSplit_;
    QString lastProblem_;
};

// "Title::text" of a local run with no engine set: what is missing, where the installation's
// engine was looked for, where to set it.
QString NoEngineProblem();
// Where "Set Default" finds the installation's engine: the engine it sets, or why there is none.
QString InstalledEngineWhere();

// Drops the data-channel model paths after the first, which a local run does not use, from a
// copy of the project made for the run; the open project keeps them.
void StripSurplusDataChannelModels(QDomDocument& runCopy);

// The saved project as the engine of a local run reads it: a copy of the file without the
// surplus data-channel models, in the file's form (enciphered or plain), written to a temporary
// file beside it (so that relative paths in it name the same files) for the converter. The
// caller removes it. Empty, after an ERROR, when it cannot be read or written. `made`, when
// given, learns the copy's path as soon as the file exists, before anything is written to it.
QString WriteLocalRunCopy(const QString& projectFile, const std::shared_ptr<harlo::Logger>& logger,
                          const std::function<void(const QString&)>& made = nullptr);

}  // namespace veldra
