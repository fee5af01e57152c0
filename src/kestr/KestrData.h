#pragma once

#include "framework/LoggableObject.h"
#include "kestr/AliasedTr0s.h"
#include "kestr/DfeParams.h"
#include "kestr/SignalGrpTable.h"

#include <QDomNode>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace kestr {

// One BER-extrapolation case: tables, aliases, settings texts, CTLE and DFE input and the
// general engine lines. Always held by std::shared_ptr; panels share its parts and edit in place.
class KestrData : public harlo::LoggableObject {
public:
    // Loads of one multiple-load line beyond this are dropped with a warning.
    static constexpr int kMaxLoadsPerRow = 1024;

    explicit KestrData(std::shared_ptr<harlo::Logger> logger = nullptr);
    ~KestrData() override;
    KestrData(const KestrData&) = delete;
    KestrData& operator=(const KestrData&) = delete;

    void setLogger(const std::shared_ptr<harlo::Logger>& logger) override;

    void Clear();
    bool HasTables() const;
    bool DataTableHasSeveralRows() const;
    void SetAlias(const QString& alias, const QString& path, bool overwrite);
    bool ResolveAliasPaths(const QString& baseFile);
    void UpdateFallFlags();
    void ApplySameFilesFlags();
    void CopyAliasesFrom(const KestrData& other);
    bool Validate();
    bool CheckAliasNode(const SignalGrpTable& table, const QString& alias, const QString& node,
                        const QString& kind);

    // Result rows (load label, measurement, value, PASS/FAIL, limit) of an eye-measurement file
    // checked against the case's pass-fail limits; columns is the number of rows per load: the
    // file's columns less the VIHLAC ones left out.
    bool LoadEyeMeasurements(const QString& path, int load, QList<QStringList>& rows, int& columns);
    // Complete HTML pages describing the case: summary, file aliases, one per table.
    QStringList ReportPages(int selectedLoad) const;

    // Readers of the configuration text.
    bool DispatchLine(const QString& line);
    bool ReadCfgText(const QString& path);
    bool PopulateFromGroup(const QDomNode& group, bool sameFilesDefault);

    // Line handlers, one per keyword id.
    bool ReadTableLine(int type, const QString& line);
    bool ReadMultipleLoadLine(int type, const QString& line);
    bool ReadAliasLine(const QString& line);
    bool ReadUiLine(const QString& line);
    bool ReadBerLevelsLine(const QString& line);
    bool ReadOutFileLine(const QString& line);
    bool ReadCtleCsvLine(const QString& line);
    bool ReadCtleParamLine(const QString& line);
    bool ReadGeneralLine(const QString& line);

    // Null when the table of that type was never created.
    std::shared_ptr<SignalGrpTable> table(int type) const { return tables_.value(type); }
    const QStringList& generalLines() const { return generalLines_; }
    QStringList& generalLines() { return generalLines_; }
    const std::shared_ptr<CtleParams>& ctle() const { return ctle_; }
    const std::shared_ptr<DfeParams>& dfe() const { return dfe_; }
    const std::shared_ptr<AliasedTr0s>& aliases() const { return aliases_; }
    bool useSameFiles(int type) const { return useSameFiles_.value(type); }
    void setUseSameFiles(int type, bool use) { useSameFiles_[type] = use; }

    bool onlyTr0_ = false;
    QString bus_;
    QString group_;
    QString platformFile_;
    QString ui_ = QStringLiteral("0.0");
    QString stbUiRatio_ = QStringLiteral("1.0");
    QString interface_ = QStringLiteral("cmd");
    QStringList berLevels_;
    QString eyePassFail_;
    QString eyePassFailSign_;
    QString wfmPassFail_;
    QString wfmPassFailSign_;
    QString outFile_;
    QString baseFile_;

private:
    void BuildHandlers();
    SignalGrpTable& TableOfType(int type);
    // Binds the file name of the path as an alias (first binding wins); returns the alias.
    QString BindFileAlias(const QString& pathWord);
    QString BaseFolder() const;

    QMap<int, std::function<bool(const QString&)>> handlers_;
    QStringList generalLines_;
    QVector<std::shared_ptr<SignalGrpTable>> tables_;
    std::shared_ptr<CtleParams> ctle_;
    std::shared_ptr<DfeParams> dfe_;
    std::shared_ptr<AliasedTr0s> aliases_;
    QVector<bool> useSameFiles_;
};

// The output folder of a case that names none (an emptied Output Folder included): the one the
// panel shows, the section stores and the engine writes.
QString DefaultOutputFolder();
// The case's output folder, or the default when it names none.
QString OutputFolderOrDefault(const QString& outFile);

}  // namespace kestr
