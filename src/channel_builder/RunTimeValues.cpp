#include "channel_builder/RunTimeValues.h"

#include "framework/Configuration.h"

#include <QVariant>

namespace cb_data {

const char kCciQuantity[] = "CB_CCI_QUANTITY";
const char kCurrentChannelBuilder[] = "CB_CURRENT_BUILDER";

// Dynamic properties of the configuration: they live as long as the project holder does.
void SetRunTimeValue(const char* name, const QString& value) {
    Configuration::instance()->setProperty(name, value);
}

QString RunTimeValue(const char* name) {
    return Configuration::instance()->property(name).toString();
}

}  // namespace cb_data
