/*
 * Reads and writes one attribute through a shared DOM handle; a missing attribute reads as empty.
 */
#include "channel_builder/CBStringParameterReference.h"

namespace cb_data {

QString CBStringParameterReference::value() const {
    return param_.attribute(QStringLiteral("value"));
}

void CBStringParameterReference::setValue(const QString& value) {
    param_.setAttribute(QStringLiteral("value"), value);
}

}  // namespace cb_data
