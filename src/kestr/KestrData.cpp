/*
 * Keeps the state of one case and checks that its parts fit together. The readers fill the tables,
 * the alias store and the settings texts; steps that depend on them then resolve alias paths
 * against a base file and set the fall and same-files flags on the tables. Validate belongs after
 * these steps, because it looks rows up through the aliases and lets the fall flag decide whether
 * the fall side is checked. It stops at the first error, after logging it.
 */
#include "kestr/KestrData.h"

#include "kestr/KestrKeywords.h"

#include <QFileInfo>

namespace kestr {

namespace {

// A null list counts as "not found", so Validate reports a missing node instead of dereferencing
// null.
bool ContainsNoCase(const std::shared_ptr<QStringList>& names, const QString& node) {
    return names && names->contains(node, Qt::CaseInsensitive);
}

}  // namespace

// The base class is built first, so the parts take logger_ from it; the parameter has been moved
// from by then. tables_ starts as two null slots, indexed directly by table type id.
KestrData::KestrData(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)),
      tables_(2),
      ctle_(std::make_shared<CtleParams>(logger_)),
      dfe_(std::make_shared<DfeParams>(logger_)),
      aliases_(std::make_shared<AliasedTr0s>()),
      useSameFiles_(2, false) {
    BuildHandlers();
}

KestrData::~KestrData() {
    Clear();
}

void KestrData::setLogger(const std::shared_ptr<harlo::Logger>& logger) {
    harlo::LoggableObject::setLogger(logger);
    for (const auto& table : tables_)
        if (table) table->setLogger(logger);
}

void KestrData::Clear() {
    // Assigning into the object, not replacing it, lets other holders of the shared pointer see
    // the aliases emptied, also when the destructor runs this.
    if (aliases_) *aliases_ = AliasedTr0s();
    tables_.fill(nullptr);
    generalLines_.clear();
}

bool KestrData::HasTables() const {
    return tables_.value(kDataTableId) || tables_.value(kStrobeTableId);
}

bool KestrData::DataTableHasSeveralRows() const {
    const auto& data = tables_.value(kDataTableId);
    return data && data->rows().size() > 1;
}

void KestrData::SetAlias(const QString& alias, const QString& path, bool overwrite) {
    aliases_->SetAlias(alias, path, overwrite);
}

bool KestrData::ResolveAliasPaths(const QString& baseFile) {
    aliases_->ResolvePaths(QFileInfo(baseFile).absolutePath());
    return true;
}

void KestrData::UpdateFallFlags() {
    for (const auto& table : tables_) {
        if (!table) continue;
        // The first row decides for the whole table: an empty fall node, or one like "------",
        // clears the flag. A table without rows keeps it set.
        bool hasFall = true;
        if (!table->rows().isEmpty()) {
            const QString& fallNode = table->rows().first().fallNode;
            if (fallNode.isEmpty() || fallNode.contains(QLatin1String("----"))) hasFall = false;
        }
        table->setHasFall(hasFall);
    }
}

// Sets the flags alone; PopulateFromGroup is where the rows' files are replaced by the shared
// aliases.
void KestrData::ApplySameFilesFlags() {
    for (int type : {kDataTableId, kStrobeTableId})
        if (tables_[type]) tables_[type]->setUseSameFiles(useSameFiles_[type]);
}

void KestrData::CopyAliasesFrom(const KestrData& other) {
    if (aliases_ && other.aliases_) aliases_->CopyFrom(*other.aliases_);
}

bool KestrData::Validate() {
    if (!HasTables()) {
        logger_->error()->Write(QStringLiteral("No valid signal group found.\n"));
        return false;
    }
    for (const auto& table : tables_) {
        if (!table) continue;
        // Without a separate fall side the rise file stands for both edges, so the messages name
        // both.
        const QString kind =
            table->hasFall() ? QStringLiteral("Raise") : QStringLiteral("Raise&Fall");
        for (const SignalGrpRow& row : table->rows()) {
            if (!aliases_->Contains(row.riseFile)) {
                logger_->error()->Write(
                    QString("The %1 file alias '%2' used for signal group table '%3' doesn't "
                            "exist in the alias table.\n")
                        .arg(kind, row.riseFile, table->name()));
                return false;
            }
            if (!ContainsNoCase(aliases_->NodeNames(row.riseFile, logger_), row.riseNode)) {
                logger_->error()->Write(
                    QString("The step response file referenced by file alias '%1' in signal group "
                            "table '%2' doesn't contain %3 node '%4'\n")
                        .arg(row.riseFile, table->name(), kind, row.riseNode));
                return false;
            }
            if (table->hasFall() &&
                !CheckAliasNode(*table, row.fallFile, row.fallNode, QStringLiteral("Fall")))
                return false;
        }
    }
    return true;
}

// An empty alias, or an empty node under a known alias, is logged as a warning and passes; a
// filled one that can't be found fails.
bool KestrData::CheckAliasNode(const SignalGrpTable& table, const QString& alias,
                               const QString& node, const QString& kind) {
    if (alias.isEmpty()) {
        logger_->warning()->Write(
            QString("File alias used for signal group table '%1' is empty.\n").arg(table.name()));
        return true;
    }
    if (!aliases_->Contains(alias)) {
        logger_->error()->Write(QString("The %1 file alias '%2' used for signal group table '%3' "
                                        "doesn't exist in the alias table.\n")
                                    .arg(kind, alias, table.name()));
        return false;
    }
    if (node.isEmpty()) {
        logger_->warning()->Write(
            QString("Node name used for signal group table '%1' is empty.\n").arg(table.name()));
        return true;
    }
    if (!ContainsNoCase(aliases_->NodeNames(alias, logger_), node)) {
        logger_->error()->Write(QString("The step response file referenced by file alias '%1' in "
                                        "signal group table '%2' doesn't contain %3 node '%4'\n")
                                    .arg(alias, table.name(), kind, node));
        return false;
    }
    return true;
}

QString DefaultOutputFolder() {
    return QStringLiteral("results");
}

// A name made of blanks gives "results"; other text comes back untrimmed.
QString OutputFolderOrDefault(const QString& outFile) {
    return outFile.trimmed().isEmpty() ? DefaultOutputFolder() : outFile;
}

}  // namespace kestr
