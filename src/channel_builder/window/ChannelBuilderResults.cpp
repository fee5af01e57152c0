// The expected farm outputs of the window's channel written into the project before the farm
// has run, so the link simulation finds them once the farm is done.
#include "channel_builder/ResultParameters.h"
#include "channel_builder/RunTimeValues.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"

#include <QVariant>

#include <algorithm>
#include <set>

namespace {

using namespace cb_data::results;

// Stores one value per split. Splits count from 1, so values[0] goes to split 1. The table is
// grown to fit but not shrunk: three values in a table with one split add two splits, while one
// value in a table with three splits leaves splits 2 and 3 unwritten here.
void SetSplitValues(harlo::SplitVariablesTable& table, const QString& name,
                    const QStringList& values) {
    table.AddVariable(name);
    while (table.SplitCount() < values.size()) table.AddVarSplit();
    for (int i = 0; i < values.size(); ++i) table.Set(values[i], name, i + 1);
}

}  // namespace

bool ChannelBuilder::writeResultsToProject(const QString& /*runDocument*/,
                                           const QString& /*splits*/) {
    harlo::SplitVariablesTable* table = configuration_->splitVariablesTable();
    if (!table) return false;
    const auto set = [&](const QString& value, int guiIndex) {
        configuration_->SetParamValue(value, guiIndex, name_);
    };
    // The digit keeps the variables of several channels in one project apart: with "2" the name is
    // _cascadedSParameter2.
    const QString sParameter = QStringLiteral("_cascadedSParameter") + nameDigit_;
    const QString stepResponse = QStringLiteral("_stepResponse") + nameDigit_;
    const bool touchstoneWanted = saveCascadedSParameterFile();
    const QString stepOption =
        cb_window::FindOptionParam(QStringLiteral("Save Step .csv"), dovelElement())
            .attribute(QStringLiteral("value"));
    const QString touchstoneOption =
        cb_window::FindOptionParam(QStringLiteral("Save full channel .snp"), dovelElement())
            .attribute(QStringLiteral("value"));
    // Options are compared as text. An option missing from the channel has an empty value, which
    // is neither "1" nor "0", so it counts as not wanted and also fails the explicit "0" tests
    // below.
    const bool stepWanted = stepOption == QLatin1String("1");

    set(QString::number(portCount_), kPortCount);
    if (touchstoneWanted) {
        SetSplitValues(*table, sParameter, farmTouchstoneOutputs_);
        set(Reference(sParameter), kSParameterReference);
    } else {
        set(QString(), kSParameterReference);
        RemoveVariable(*table, sParameter);
    }
    QDomElement use = configuration_->FindParamNode(kChannelUse, name_).toElement();
    // The step response wins when both outputs are on: the channel is then used as a file in the
    // time domain. Step off with touchstone on selects S-parameter synthesis. With both off, the
    // use the project had is kept.
    if (stepWanted &&
        (touchstoneOption == QLatin1String("1") || touchstoneOption == QLatin1String("0"))) {
        set(QStringLiteral("Channel file"), kChannelUse);
        use.setAttribute(QStringLiteral("cb_output"), QStringLiteral("TD"));
    } else if (stepOption == QLatin1String("0") && touchstoneWanted) {
        set(QStringLiteral("S-parameter synthesis"), kChannelUse);
        use.setAttribute(QStringLiteral("cb_output"), QStringLiteral("FD"));
    }
    // Without a step response both references are emptied along with the variable, so no parameter
    // keeps pointing at a variable that is gone.
    if (stepWanted) {
        SetSplitValues(*table, stepResponse, farmStepOutputs_);
        set(Reference(stepResponse), kStepReference);
    } else {
        set(QString(), kStepReference);
        set(QString(), kStepReferences);
        RemoveVariable(*table, stepResponse);
    }
    use.setAttribute(QStringLiteral("from_channel_builder"), QStringLiteral("1"));
    set(QStringLiteral("*.csv"), kFileFilter);
    set(QStringLiteral("Step response"), kFileKind);
    set(QStringLiteral("1"), kChannelBuilt);

    QString count = configuration_->GetParamValue(kCrosstalkCount, name_);
    int n = 0;
    // The count may be a split variable; its value for split 1 stands for all splits. "[3]"
    // becomes 3, and text that is no number, or a negative one, becomes 0.
    if (harlo::SubstituteSplitVariables(count, table, 1, logger_.get())) {
        count.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        n = std::max(0, count.trimmed().toInt());
    }
    bool isNumber = false;
    // The run-time value can just lower the count: 4 with a limit of 2 gives 2, 1 with a limit of
    // 2 stays 1. A value that is no number sets no limit.
    const int cciQuantity = cb_data::RunTimeValue(cb_data::kCciQuantity).toInt(&isNumber);
    if (isNumber && cciQuantity < n) n = std::max(0, cciQuantity);
    QStringList ports;
    // Port numbers start at 2, so n = 3 gives 2, 3, 4 and n = 0 gives no new entries.
    for (int port = 2; port <= n + 1; ++port) ports << QString::number(port);
    set(QStringLiteral("[%1]").arg(
            KeepTail(ports, configuration_->GetParamValue(kPortList, name_)).join(',')),
        kPortList);
    if (stepWanted) {
        set(QStringLiteral("{%1}").arg(
                KeepTail(
                    Repeated(QLatin1Char('\'') + Reference(stepResponse) + QLatin1Char('\''), n),
                    configuration_->GetParamValue(kStepReferences, name_))
                    .join(',')),
            kStepReferences);
        set(QStringLiteral("{%1}").arg(KeepTail(Repeated(QStringLiteral("'default'"), n),
                                                configuration_->GetParamValue(kModelNames, name_))
                                           .join(',')),
            kModelNames);
    }
    // The variables were changed in the table object; this puts them into the project document, so
    // it has to follow every change above.
    table->DumpToDom(*configuration_->document());
    return stepWanted;
}
