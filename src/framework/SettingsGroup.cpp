#include "framework/SettingsGroup.h"

SettingsGroup::SettingsGroup(const QString& name, const QString& toolScope)
    : toolScope_(toolScope.split(QLatin1Char(':'), Qt::KeepEmptyParts)), name_(name) {}

SettingsGroup::~SettingsGroup() {
    qDeleteAll(params_);
}

void SettingsGroup::insert(const QString& name, ParamRecord* record) {
    // The group owns its records, so one that is replaced must not leak.
    ParamRecord* previous = params_.value(name, nullptr);
    if (previous && previous != record) delete previous;
    params_.insert(name, record);
}
