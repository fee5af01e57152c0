/*
 * Narrows the parameter tree to the top-level rows whose path matches a component or a given
 * pattern, and sorts what remains. Both setters store their text and a regular expression, which
 * the row filter then reads; the later call replaces the earlier one. A row must also pass the
 * base class's filter on user profile and default column. Sorting puts component rows first and,
 * among model rows, the selected model ahead of the others.
 */
#include "framework/DataFilteredOnComponentPathProfileAndColumnModel.h"

#include "framework/DataGlobalModel.h"

namespace harlo {

namespace {
const QString kComponent = QStringLiteral("component");
const QString kModel = QStringLiteral("model");
}  // namespace

void DataFilteredOnComponentPathProfileAndColumnModel::setComponent(QString component) {
    filterText_ = component;
    // For TX this accepts "/component{TX}" and a "/component_list" with TX first, in the middle or
    // last, as in "{TX,RX}", "{A,TX,B}" or "{RX,TX}". The commas and braces around the name keep
    // "TX2" from matching. The name goes in unescaped, so regular expression characters in it act
    // as such.
    ApplyPattern(QStringLiteral("(\\/component\\{%1\\})|(\\/component_list(\\{%1,)|"
                                "(\\{.*,%1,)|(\\{.*,%1\\}))")
                     .arg(component));
}

void DataFilteredOnComponentPathProfileAndColumnModel::setPathRegExp(QString pattern) {
    filterText_ = pattern;
    ApplyPattern(pattern);
}

void DataFilteredOnComponentPathProfileAndColumnModel::ApplyPattern(const QString& pattern) {
    pathExpression_.setPattern(pattern);
    if (!pathExpression_.isValid()) {
        logger_->error()->Write(QStringLiteral("Invalid regexp pattern %1 for component %2: %3")
                                    .arg(pattern, filterText_ + QLatin1Char(' '),
                                         pathExpression_.errorString()));
        // The rows are not filtered again on this path, so the view keeps what it showed until
        // something else triggers the filter.
        return;
    }
    invalidateFilter();
}

bool DataFilteredOnComponentPathProfileAndColumnModel::filterAcceptsRow(
    int sourceRow, const QModelIndex& sourceParent) const {
    // Only top-level rows are tested by path, which is read from column 0; child rows go straight
    // to the base class. An empty filter text turns the path test off.
    if (!sourceParent.isValid() && !filterText_.isEmpty() && sourceModel()) {
        const QVariant path = sourceModel()->index(sourceRow, 0, sourceParent).data(Qt::EditRole);
        if (!path.isValid() || pathExpression_.indexIn(path.toString()) < 0) return false;
    }
    return DataFilteredOnUserProfileAndSingleDefaultColumnModel::filterAcceptsRow(sourceRow,
                                                                                  sourceParent);
}

bool DataFilteredOnComponentPathProfileAndColumnModel::lessThan(const QModelIndex& left,
                                                                const QModelIndex& right) const {
    // Returning false both ways makes two rows equal, and the proxy's stable sort then leaves them
    // in source order.
    if (left.column() != 0 || right.column() != 0) return false;
    const QString leftText = left.data(Qt::DisplayRole).toString();
    const QString rightText = right.data(Qt::DisplayRole).toString();
    if (left.parent().isValid()) return leftText < rightText;
    // When both rows are "component" this is false, as a strict ordering requires.
    if (leftText == kComponent) return rightText != kComponent;
    if (leftText == kModel && rightText == kModel) return ModelLessThan(left, right);
    return false;
}

// The selected model of the default column first, then by model name. Only one side counts
// as selected-first, so the ordering stays strict when both models are the selected one.
bool DataFilteredOnComponentPathProfileAndColumnModel::ModelLessThan(
    const QModelIndex& left, const QModelIndex& right) const {
    // The indexes belong to the source model, so the default column's cells are fetched there and
    // not from the proxy.
    const QAbstractItemModel* model = left.model();
    const QModelIndex leftCell = model->index(left.row(), defaultColumn(), left.parent());
    const QModelIndex rightCell = model->index(right.row(), defaultColumn(), right.parent());
    const QString leftName = leftCell.data(Qt::DisplayRole).toString();
    const QString rightName = rightCell.data(Qt::DisplayRole).toString();
    const bool leftSelected =
        leftName == leftCell.data(DataGlobalModel::SelectedModelRole).toString();
    const bool rightSelected =
        rightName == rightCell.data(DataGlobalModel::SelectedModelRole).toString();
    // With models A, B and C and B selected, the order is B, A, C.
    if (leftSelected != rightSelected) return leftSelected;
    return leftName < rightName;
}

}  // namespace harlo
