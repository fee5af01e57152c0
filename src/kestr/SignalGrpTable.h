#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestr {

class KestrData;

// One row of a signal-group table; the files are alias names.
struct SignalGrpRow {
    QString type;
    QString riseFile;
    QString riseNode;
    QString fallFile;
    QString fallNode;
    QString extras;
    QStringList loads;  // node of the rise file per load, load 1 first

    bool operator==(const SignalGrpRow& other) const {
        return type == other.type && riseFile == other.riseFile && riseNode == other.riseNode &&
               fallFile == other.fallFile && fallNode == other.fallNode && extras == other.extras &&
               loads == other.loads;
    }
};

// The data ("ISI") or strobe ("STROBE") table of a case; made by the first table line of its type.
class SignalGrpTable : public harlo::LoggableObject {
public:
    SignalGrpTable(std::shared_ptr<harlo::Logger> logger, int type, KestrData* owner);

    int type() const { return type_; }
    const QString& name() const { return name_; }
    QList<SignalGrpRow>& rows() { return rows_; }
    const QList<SignalGrpRow>& rows() const { return rows_; }
    bool hasFall() const { return hasFall_; }
    void setHasFall(bool hasFall) { hasFall_ = hasFall; }
    bool useSameFiles() const { return useSameFiles_; }
    void setUseSameFiles(bool use) { useSameFiles_ = use; }
    const QString& riseAlias() const { return riseAlias_; }
    const QString& fallAlias() const { return fallAlias_; }
    KestrData* owner() const { return owner_; }

    // Paths of the table's own aliases in the owner's store; empty when absent.
    QString RiseAliasPath() const;
    QString FallAliasPath() const;

    // Body of the table's report page; empty without rows.
    QString ReportHtml(int selectedLoad) const;

private:
    int type_;
    QList<SignalGrpRow> rows_;
    QString name_;
    bool hasFall_ = false;
    bool useSameFiles_ = false;
    KestrData* owner_;  // not owned: the case holds the table
    QString riseAlias_;
    QString fallAlias_;
};

}  // namespace kestr
