#pragma once

#include "framework/DataFilteredOnUserProfileAndSingleDefaultColumnModel.h"

#include <QRegExp>

namespace harlo {

// The parameter table of one component: the profile and column filter plus a filter on the
// display path of the top-level rows, with components first and selected models first.
class DataFilteredOnComponentPathProfileAndColumnModel
    : public DataFilteredOnUserProfileAndSingleDefaultColumnModel {
    Q_OBJECT
public:
    using DataFilteredOnUserProfileAndSingleDefaultColumnModel::
        DataFilteredOnUserProfileAndSingleDefaultColumnModel;

    const QString& filterText() const { return filterText_; }
    const QRegExp& pathExpression() const { return pathExpression_; }

public slots:
    void setComponent(QString component);
    void setPathRegExp(QString pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void ApplyPattern(const QString& pattern);
    bool ModelLessThan(const QModelIndex& left, const QModelIndex& right) const;

    QString filterText_;
    QRegExp pathExpression_;
};

}  // namespace harlo
