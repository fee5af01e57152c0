#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// One parameter of a settings group, component, model or composite model as the editors show
// it: its level, visibility, values per column and the values it offers.
class ParamRecord {
public:
    ParamRecord(const QString& name, int userProfile);

    int userProfile() const { return userProfile_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    void setColumnValue(int column, const QString& value) { columnValues_.insert(column, value); }
    const QHash<int, QString>& columnValues() const { return columnValues_; }
    void setValueListEntry(const QString& attribute, const QString& value) {
        valueList_.insert(attribute, value);
    }
    const QString& name() const { return name_; }

    // The offered values in attribute-name order; "other" and "none" only with analytical
    // clocking and empirical signaling, except for "FullEQ type", which always offers them.
    QStringList valueList() const;

private:
    int userProfile_;
    bool visible_ = false;
    QHash<int, QString> columnValues_;
    QMap<QString, QString> valueList_;
    QString name_;
};
