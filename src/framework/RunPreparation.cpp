/*
 * Puts the questions that come up around a run to whichever RunPrompts object is installed, and
 * settles on a fixed answer when there is none. The variable checks read the split variables table
 * of the shared Configuration, and one of them can add names to it.
 */
#include "framework/RunPreparation.h"

#include "framework/Configuration.h"
#include "framework/RunPrompts.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"

#include <QRegularExpression>

namespace harlo {

namespace {
// Not owned: nothing here deletes it, so whoever installs an object must keep it alive or install
// null before it goes.
RunPrompts* installedPrompts = nullptr;
}  // namespace

void SetRunPrompts(RunPrompts* prompts) { installedPrompts = prompts; }
RunPrompts* CurrentRunPrompts() { return installedPrompts; }

// True means the user chose not to proceed; without a table or prompts the result is false.
bool confirmEmptySplitValues(QWidget* parent, const QString& splitRange) {
    const QStringList parts = splitRange.split(QLatin1Char(':'));
    // "2:5" checks splits 2 to 5, both ends included.
    const int start = parts.isEmpty() ? 1 : parts[0].toInt();
    const int end = parts.size() < 2 ? 1 : parts[1].toInt();
    SplitVariablesTable* table = Configuration::instance()->splitVariablesTable();
    if (!table) return false;
    // At most one digit may follow: "_stepResponse3" is exempt, "_stepResponse12" is not.
    static const QRegularExpression exempt(
        QStringLiteral("^(_stepResponse|_cascadedSParameter)\\d?$"));
    for (const QString& name : table->VariableNames()) {
        if (exempt.match(name).hasMatch()) continue;
        for (int split = start; split <= end; ++split) {
            if (!table->Get(name, split).isEmpty()) continue;
            RunPrompts* prompts = CurrentRunPrompts();
            if (!prompts) continue;
            const auto answer = prompts->AskEmptySplitValue(
                parent, QStringLiteral("Split values for Variable: %1 are empty. Do you still "
                                       "want to proceed?")
                            .arg(name));
            // Ends the whole check, so later variables are not looked at either.
            if (answer == RunPrompts::EmptySplitAnswer::IgnoreAll) return false;
            if (answer == RunPrompts::EmptySplitAnswer::No) return true;
        }
    }
    return false;
}

QString askRegisterVariables(const QString& text, QWidget* parent) {
    SplitVariablesTable* table = Configuration::instance()->splitVariablesTable();
    // A reference needs a percent sign on both sides, so fewer than two cannot hold one.
    if (!table || text.count(QLatin1Char('%')) < 2) return text;
    const std::set<QString> known = table->VariableNames();
    for (const QString& name : FindVariableReferences(text)) {
        if (known.count(name) != 0) continue;
        RunPrompts* prompts = CurrentRunPrompts();
        if (prompts && prompts->AskRegisterVariable(
                           parent, QStringLiteral("Do you want to register the variable '%1'?")
                                       .arg(name)))
            table->AddVariable(name);
    }
    // The text comes back unchanged whatever was answered; only the table may have gained names.
    return text;
}

bool showDontShowAgainMessage(QWidget* parent, const QString& title, const QString& text) {
    // A non-empty variable suppresses the message even when prompts are installed.
    if (!qEnvironmentVariableIsEmpty("SQUISH_PREFIX")) return false;
    RunPrompts* prompts = CurrentRunPrompts();
    return prompts ? prompts->ShowDontShowAgain(parent, title, text) : true;
}

bool askAbortProcessing() {
    RunPrompts* prompts = CurrentRunPrompts();
    return prompts && prompts->AskAbortProcessing();
}

}  // namespace harlo
