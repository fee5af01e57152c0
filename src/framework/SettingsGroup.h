#pragma once

#include "framework/ParamRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

// One group of the settings section (empirical, simulation, outputs); owns its records.
class SettingsGroup {
public:
    SettingsGroup(const QString& name, const QString& toolScope);
    ~SettingsGroup();
    SettingsGroup(const SettingsGroup&) = delete;
    SettingsGroup& operator=(const SettingsGroup&) = delete;

    const QString& name() const { return name_; }
    const QStringList& toolScope() const { return toolScope_; }
    // A copy of the hash; the records stay owned by the group.
    QHash<QString, ParamRecord*> params() const { return params_; }
    // Replaces (and deletes) a record stored under the same name.
    void insert(const QString& name, ParamRecord* record);
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

private:
    QStringList toolScope_;
    bool visible_ = false;
    QString name_;
    QHash<QString, ParamRecord*> params_;
};
