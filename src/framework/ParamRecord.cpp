/*
 * Filters a parameter's offered values by the global configuration on each call, so the answer can
 * change while the record stays the same.
 */
#include "framework/ParamRecord.h"

#include "framework/Configuration.h"

ParamRecord::ParamRecord(const QString& name, int userProfile)
    : userProfile_(userProfile), name_(name) {}

QStringList ParamRecord::valueList() const {
    // This list is a copy; entries removed below remain stored.
    QStringList values = valueList_.values();
    const Configuration* configuration = Configuration::instance();
    if ((configuration->clockingMethod() != QLatin1String("analytical") ||
         configuration->signalingMethod() != QLatin1String("empirical")) &&
        name_ != QLatin1String("FullEQ type")) {
        values.removeOne(QStringLiteral("other"));
        values.removeOne(QStringLiteral("none"));
    }
    return values;
}
