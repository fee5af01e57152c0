#pragma once

#include "framework/LoggableObject.h"
#include "framework/SettingsGroup.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace harlo {
class DataGlobalModel;
class HarloProjectXml;
class SplitVariablesTable;
class SplitVariablesTableModel;
}  // namespace harlo

// The process-wide holder of the open link project: its document, the project object over it,
// the settings groups, the snapshot of the last load or save and the view state every editor
// shares. GUI thread only.
class Configuration : public QObject, public harlo::LoggableObject {
    Q_OBJECT

public:
    // Runs the project converter on input -> output; 0 is success.
    using ProjectConverter =
        std::function<int(const QString& input, const QString& output, const QString& title,
                          const std::shared_ptr<harlo::Logger>& logger)>;
    // Asked before a conversion would replace an existing file; true allows it.
    using OverwriteQuestion = std::function<bool(const QString& target)>;

    static Configuration* instance();
    // Drops the instance so the next instance() starts afresh; for tests.
    static void ResetInstance();

    ~Configuration() override;

    void SetProjectConverter(ProjectConverter converter) { converter_ = std::move(converter); }
    void SetOverwriteQuestion(OverwriteQuestion question) { overwrite_ = std::move(question); }

    // Document, project and models.
    QDomDocument* document() { return &document_; }
    harlo::HarloProjectXml* project() { return project_.get(); }
    harlo::SplitVariablesTable* splitVariablesTable();
    harlo::SplitVariablesTableModel* splitVariablesTableModel();
    harlo::DataGlobalModel* globalModel();
    QDomDocument savedDocument() const { return snapshot_; }
    void SnapshotDocument(const QDomDocument& document);
    QDomElement variablesElement() const;
    QDomElement repeaterComponent() const { return repeater_; }
    bool hasIndexedDataChannel() const { return indexedDataChannel_; }

    // View state; setters announce only a change.
    int columnCount() const { return columnCount_; }
    void SetColumnCount(int n);
    int splitCount() const;
    void SetSplitCount(int n);
    int defaultColumn() const { return defaultColumn_; }
    void SetDefaultColumn(int column);
    int userProfile() const { return userProfile_; }
    void SetUserProfile(int level);
    bool singleColumnView() const { return singleColumnView_; }
    void SetSingleColumnView(bool on);
    void SetToolScope(const QString& tool) { selectedTool_ = tool; }
    const QString& toolScope() const { return selectedTool_; }
    const QString& clockingMethod() const { return clockingMethod_; }
    const QString& signalingMethod() const { return signalingMethod_; }
    void SyncSimulationMethods(QObject* source, bool fromDocument);

    // Settings groups.
    SettingsGroup* empiricalSettings() const { return empirical_.get(); }
    SettingsGroup* simulationSettings() const { return simulation_.get(); }
    SettingsGroup* outputSettings() const { return outputs_.get(); }
    void ReadSettings(const QDomElement& root);
    void ReadParamColumns(ParamRecord* record, const QDomElement& param) const;
    void ApplyUserProfileToSettings();

    // Project file.
    const QString& projectFilePath() const { return projectFilePath_; }
    void SetProjectFilePath(const QString& path);
    const QString& workDirectory() const { return workDirectory_; }
    bool ReadInputFile(const QString& path);
    // ReadInputFile in two steps: the project read and checked on a document of its own (the
    // open project untouched; false, the reasons logged, when it cannot be opened), then made
    // the open one.
    // `readLogger`, when given, takes what the reading of the file reports.
    bool CheckInputFile(const QString& path,
                        const std::shared_ptr<harlo::Logger>& readLogger = nullptr);
    void AdoptCheckedInputFile();

    // Parameter access by GUI index and column; column -1 is the default column.
    QString GetParamValue(int guiIndex, const QString& component, bool use = false);
    QDomNode FindParamNode(int guiIndex, const QString& component);
    QDomNode FindParamNodeByName(const QString& name, const QString& path);
    std::vector<QDomNode> FindParamNodesByIndex(int guiIndex);
    QString ParamDisplayName(int guiIndex, const QString& component);
    QString ParamName(int guiIndex, const QString& component);
    QStringList ParamValueList(int guiIndex, const QString& component);
    void SetParamValue(const QString& value, int guiIndex, const QString& component,
                       int column = -1);
    void SetParamColumnAttribute(const QString& attribute, const QString& value, int guiIndex,
                                 const QString& component, int column = -1);
    void SetNodeValue(QDomNode node, const QString& value, int column = -1, bool use = false);

    // Document normalisation and upgrade.
    void NormalizeDocument();
    void UpdateInherentFlags();
    void UpgradeLegacyDataChannel();
    void UpgradeTolvarParameters(const QDomElement& root);

    // Work-directory paths and farm settings.
    QString SubstituteSplit(const QString& text, int split);
    QString ResolveWorkDirPath(const QString& path, int split);
    bool ResolvedFileExists(const QString& path);
    QString SplitOutputPath(const QString& suffix) const;
    QString resultsPathForRun();
    // Empty (after an ERROR) for a path the farm host cannot be given.
    QString ResolvePathForRun(const QString& path);
    bool ParseBatchParameters();

    // Attributes of `environment` and of its `linux_tolvar` child; empty when missing.
    QString environmentAttribute(const QString& name) const;
    QString linuxTolvarAttribute(const QString& name) const;

    // Sets an attribute of the first child element of that name under `environment` when it
    // differs, then emits EnvironmentChanged; nothing when equal or missing.
    void SetEnvironmentElementAttribute(const QString& element, const QString& attribute,
                                        const QString& value);
    // The same on the `environment` element itself.
    void SetEnvironmentAttribute(const QString& attribute, const QString& value);

    // Around the program's own upkeep of the document (a channel document brought up to its
    // template and to the project's values): when it ends `asUnchanged`, a project the user had
    // not changed before it still counts as unchanged.
    void BeginUpkeep() { emit UpkeepStarting(); }
    void EndUpkeep(bool asUnchanged) { emit UpkeepFinished(asUnchanged); }

signals:
    void DataReset(QDomDocument document);
    void UpkeepStarting();
    void UpkeepFinished(bool asUnchanged);
    void UserProfileChanged(int level);
    void DefaultColumnChanged(int column);
    void SingleColumnViewOn(bool on);
    void EnvironmentChanged();

private:
    Configuration();

    bool ParseProjectFile(const QString& path, QDomDocument& document,
                          const std::shared_ptr<harlo::Logger>& logger = nullptr) const;
    bool ConvertLegacyDocument(const QString& path, QDomDocument& document);
    void RebuildProject();
    template <typename Write>
    void ForEachJitterColumn(Write write);
    int Column(int column) const { return column == -1 ? defaultColumn_ : column; }
    QString ProjectFolder() const;

    bool singleColumnView_ = true;
    std::unique_ptr<harlo::SplitVariablesTableModel> splitTableModel_;
    QString clockingMethod_ = QStringLiteral("analytical");
    QString signalingMethod_ = QStringLiteral("analytical");
    std::unique_ptr<SettingsGroup> empirical_;
    std::unique_ptr<SettingsGroup> simulation_;
    std::unique_ptr<SettingsGroup> outputs_;
    QString selectedTool_;
    int userProfile_ = 2;
    int columnCount_ = -1;
    QDomDocument document_;
    QString workDirectory_;
    QString projectFilePath_;
    QDomDocument snapshot_;
    int defaultColumn_ = 1;
    bool indexedDataChannel_ = false;
    QDomElement repeater_;
    QDomDocument checked_;
    bool checkedIndexed_ = false;
    QDomElement checkedRepeater_;
    std::unique_ptr<harlo::DataGlobalModel> globalModel_;
    std::unique_ptr<harlo::HarloProjectXml> project_;
    ProjectConverter converter_;
    OverwriteQuestion overwrite_;
};

Q_DECLARE_METATYPE(QDomDocument)
