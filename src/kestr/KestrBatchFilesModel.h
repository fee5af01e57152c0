#pragma once

#include "framework/LoggableObject.h"

#include <QMap>
#include <QStandardItemModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace kestr {

// Fields and actions of the batch-files dialog: one engine input per case made by the project
// converter from that case's step-response file, POSIX sh scripts that run the engine on them,
// and the combination of the per-case results into one CSV table. Messages are collected with
// their level prefixes and shown together after each action.
class KestrBatchFilesModel : public QStandardItemModel, public harlo::LoggableObject {
public:
    enum Column {
        kProjectFile = 0,
        kNumbering = 1,
        kSuffix = 2,
        kCases = 3,
        kHeader = 4,
        kUseDefaultCommand = 5,
        kUseCustomCommand = 6,
        kCustomCommand = 7,
        kRunMode = 9,
        kCombineType = 11,
        kSplitCount = 12,
        kColumnCount = 13,
    };
    // More cases than this are refused: each case runs the converter and writes a file.
    static constexpr int kMaxCases = 100000;

    // Starts the main script in a console window; the default runs it through the shell window
    // of an outside process, as an argument list.
    using ShellStarter = std::function<bool(const QString& scriptPath)>;

    KestrBatchFilesModel(const QString& enginePath, const QString& converterPath,
                         const QString& outputFolder, QObject* parent = nullptr);
    ~KestrBatchFilesModel() override;

    static const QStringList& RunModes();
    static QString DefaultHeader(const QString& enginePath);
    static QString DefaultCommand();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QVariant value(int column) const { return values_.value(column); }
    void setValue(int column, const QVariant& value) {
        if (column >= 0 && column < kColumnCount) values_[column] = value;
    }

    bool CreateBatchFiles();
    bool CombineResults();
    QString ResultMessageHtml() const;
    const QStringList& messages() const { return messages_; }
    // The script that runs every case (after a successful creation).
    const QString& mainScript() const { return mainScript_; }
    void setShellStarter(ShellStarter starter) { shellStarter_ = std::move(starter); }

    // One matching file name per case: ".*_0*<case><suffix>" anywhere in the name.
    static QStringList MatchCaseFiles(const QStringList& names, int caseNumber,
                                      const QString& suffix);
    // design_12_ber_meas.dat -> design_ber_meas_cmb.csv
    static QString CombinedFileName(const QString& firstResultName);

private:
    bool CheckCaseRange();
    bool CheckProjectPath();
    bool CollectStepResponses();
    bool GenerateCaseInputs();
    bool WriteBatchFiles();
    bool WriteCombinedFile(const QString& path, const QStringList& resultFiles,
                           const QStringList& markers);
    QString CommandOfCases() const;

    QVector<QVariant> values_;
    QStringList messages_;
    QString projectFolder_;
    QString suffix_;
    int caseLow_ = 0;
    int caseHigh_ = 0;
    QStringList stepResponses_;
    QMap<int, QString> caseInputs_;
    QString mainScript_;
    QString enginePath_;
    QString converterPath_;
    QString outputFolder_;
    ShellStarter shellStarter_;
};

}  // namespace kestr
