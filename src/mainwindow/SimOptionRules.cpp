/*
 * Works out what one simulation option means for others from the strings passed in, without
 * touching the project or the GUI. The results are therefore fixed by the arguments, and the
 * caller reads the inputs and stores the answers.
 */
#include "mainwindow/SimOptionRules.h"

#include <QStringList>

namespace harlo {

namespace {
QString WithoutBrackets(QString value) {
    return value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}
}  // namespace

// Text that is no whole number gives 0: "[3]" gives 3, but "[2 3]" becomes "2 3" and fails.
int CrosstalkCount(const QString& value, bool* ok) {
    return WithoutBrackets(value).toInt(ok);
}

// With a unit interval of "40", three aggressors give "{40,40,40}", one gives "40" and zero or
// fewer an empty string.
QString CrosstalkUnitIntervals(const QString& unitInterval, int aggressors) {
    if (aggressors < 1) return QString();
    if (aggressors == 1) return unitInterval;
    QStringList copies;
    for (int i = 0; i < aggressors; ++i) copies << unitInterval;
    return QLatin1Char('{') + copies.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::vector<std::pair<int, QString>> AdaptationEngineFollowUps(const QString& engine,
                                                               const QString& ctleTable) {
    if (engine == QLatin1String("Disable"))
        return {{gui_ids::kCtleMode, QStringLiteral("none(disable)")},
                {gui_ids::kDfeAdaptation, QStringLiteral("disable")},
                {gui_ids::kTxleAdaptation, QStringLiteral("disable")}};
    return {{gui_ids::kDfeAdaptation, QStringLiteral("coefficient magnitude")},
            {gui_ids::kCtleMode, ctleTable.isEmpty() ? QStringLiteral("pole/zero")
                                                     : QStringLiteral("frequency table")}};
}

bool CtleEnabled(const QString& ctleMode, const QString& ctlePoles) {
    if (ctleMode.isEmpty() || ctleMode.contains(QLatin1String("none")) ||
        ctleMode.contains(QLatin1String("disable")))
        return false;
    // A frequency table of a single entry is a flat CTLE: nothing to adapt.
    const QString poles = WithoutBrackets(ctlePoles).trimmed();
    // Poles "[5]" give one entry, so the CTLE counts as off; "[5 7]" gives two and empty poles
    // skip the test, so both count as on. Trimming first keeps an outer blank from adding an
    // entry.
    return !(ctleMode == QLatin1String("frequency table") && !poles.isEmpty() &&
             poles.split(QLatin1Char(' ')).size() == 1);
}

bool DfeAdaptationEnabled(const QString& dfeAdaptation, const QString& dfeMode) {
    return !dfeAdaptation.isEmpty() && !dfeAdaptation.contains(QLatin1String("disable")) &&
           dfeMode != QLatin1String("other");
}

// Unlike the DFE test, an empty value counts as enabled here.
bool TxleAdaptationEnabled(const QString& txleAdaptation) {
    return !txleAdaptation.contains(QLatin1String("disable"));
}

}  // namespace harlo
