#pragma once

#include "framework/DomDocProjectHelper.h"
#include "framework/LoggableObject.h"
#include "framework/SplitVariablesTable.h"

#include <QDomDocument>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace harlo {

class TreeDataAccessorLegacyDom;

// A link project over one XML document (root HARLO) with its split table and engine helpers.
// It is always saved encrypted, whatever the suffix of its path.
class HarloProjectXml : public QObject, public HarloProject, public LoggableObject {
    Q_OBJECT

public:
    // Shares the caller's document; no file path.
    HarloProjectXml(QDomDocument document, std::shared_ptr<Logger> logger);
    HarloProjectXml(QDomDocument document, const QString& filePath, std::shared_ptr<Logger> logger);
    // Reads an encrypted project; throws std::invalid_argument when it cannot.
    HarloProjectXml(const QString& filePath, std::shared_ptr<Logger> logger);
    // A deep copy of the document with clones of every helper.
    HarloProjectXml(const HarloProjectXml& other);
    HarloProjectXml& operator=(const HarloProjectXml&) = delete;
    ~HarloProjectXml() override;

    bool IsValid() const override;
    bool ApplySplit(const CbRunSettings& settings, int split,
                    const SplitVariablesTable* table) override;
    bool CommitSplitTable(const SplitVariablesTable& table) override;
    bool ReloadSplitTable() override;
    StringParameterReferenceList StringParameterReferences() override;
    std::unique_ptr<HarloProject> Clone() const override;
    SplitVariablesTable* splitVariablesTable() override { return &splitTable_; }

    void AddHelper(std::unique_ptr<HarloProject> helper);
    std::size_t helperCount() const { return helpers_.size(); }

    // Throws std::invalid_argument when the project was not read from a file.
    bool Save();
    QString SaveEncryptedCopy(const QString& path);
    bool DumpSplitTable();

    QDomDocument* document() { return &document_; }
    const QString& filePath() const { return filePath_; }
    void SetFilePath(const QString& path) { filePath_ = path; }
    TreeDataAccessorLegacyDom* dataTreeAccessor();

    QString dovelFolder() const;
    QString veldraWorkDir() const;
    QString localChannelSolverPath() const;
    QString localChannelToolPath() const;
    QString resultsPath() const;

public slots:
    void onDataReset(QDomDocument document);
    void onDefaultColChange(int column);

private:
    QString EnvironmentAttribute(const QString& name) const;
    bool WriteEncrypted(const QString& path);

    std::vector<std::unique_ptr<HarloProject>> helpers_;
    QDomDocument document_;
    QString filePath_;
    SplitVariablesTable splitTable_;
    TreeDataAccessorLegacyDom* accessor_ = nullptr;
};

// The folder of the program of an engine setting joined with the program name, when that file
// exists and may run without asking (ProgramTrust.h); otherwise the file in this program's own
// folder. A relative setting never counts: it would name the current folder.
QString ProgramPathBeside(const QString& referencePath, const QString& programFileName);

}  // namespace harlo
