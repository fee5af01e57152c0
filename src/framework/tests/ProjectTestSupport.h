#pragma once

#include "framework/HarloProject.h"
#include "framework/SplitVariablesTable.h"
#include "framework/tests/SplitVariablesTestSupport.h"

#include <QDomDocument>

namespace harlo {
namespace testing_support {

// A project document from its text; a parse failure gives a null document.
inline QDomDocument DocumentOf(const QString& xml) {
    QDomDocument document;
    document.setContent(xml);
    return document;
}

// A project document carrying the given split table.
inline QDomDocument DocumentWithTable(
    const QString& xml, std::initializer_list<std::pair<QString, QStringList>> columns) {
    QDomDocument document = DocumentOf(xml);
    SplitVariablesTable table;
    FillTable(table, columns);
    table.DumpToDom(document);
    return document;
}

// A helper that records its calls and answers as told.
class RecordingHelper : public HarloProject {
public:
    RecordingHelper(QStringList* calls, QString name, bool answer = true)
        : calls_(calls), name_(std::move(name)), answer_(answer) {}
    bool IsValid() const override { return true; }
    bool ApplySplit(const CbRunSettings&, int split, const SplitVariablesTable*) override {
        *calls_ << QStringLiteral("%1:%2").arg(name_).arg(split);
        return answer_;
    }
    bool CommitSplitTable(const SplitVariablesTable&) override { return true; }
    bool ReloadSplitTable() override { return true; }
    StringParameterReferenceList StringParameterReferences() override { return {}; }
    std::unique_ptr<HarloProject> Clone() const override {
        return std::make_unique<RecordingHelper>(calls_, name_ + "'", answer_);
    }
    SplitVariablesTable* splitVariablesTable() override { return nullptr; }

private:
    QStringList* calls_;
    QString name_;
    bool answer_;
};

}  // namespace testing_support
}  // namespace harlo
