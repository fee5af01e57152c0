#pragma once

#include <QString>

#include <utility>
#include <vector>

// The rules that tie simulation options to other parameters, as plain functions of the values
// involved; the options pane reads the values and writes the results.
namespace harlo {

// GUI ids the rules address.
namespace gui_ids {
constexpr int kTxleAdaptation = 30;
constexpr int kUnitInterval = 19;
constexpr int kCrosstalkCount = 52;
constexpr int kCrosstalkUnitIntervals = 53;
constexpr int kCtleMode = 80;
constexpr int kCtleTable = 81;
constexpr int kCtlePoles = 86;
constexpr int kDfeAdaptation = 102;
constexpr int kDfeMode = 106;
constexpr int kAdaptationEngine = 164;
constexpr int kResultsPath = 400;
}  // namespace gui_ids

// An aggressor count stored as "3" or "[3]"; `ok` false when it is no whole number.
int CrosstalkCount(const QString& value, bool* ok = nullptr);

// The crosstalk UI list of a data channel with `aggressors` aggressors: "{ui,ui,...}" for two
// or more, the UI itself for one, empty for none.
QString CrosstalkUnitIntervals(const QString& unitInterval, int aggressors);

// The parameters set when the adaptation optimization engine becomes `engine`: disabling it
// turns CTLE and DFE and TXLE adaptation off; any other engine turns DFE adaptation back on
// with the CTLE from its table when there is one, else from poles and zeros.
std::vector<std::pair<int, QString>> AdaptationEngineFollowUps(const QString& engine,
                                                               const QString& ctleTable);

// Whether an adaptation still needs an engine, from the values of GUI ids 80 and 86, 102 and
// 106, and 30.
bool CtleEnabled(const QString& ctleMode, const QString& ctlePoles);
bool DfeAdaptationEnabled(const QString& dfeAdaptation, const QString& dfeMode);
bool TxleAdaptationEnabled(const QString& txleAdaptation);

}  // namespace harlo
