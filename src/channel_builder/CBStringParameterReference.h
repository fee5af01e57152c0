#pragma once

#include "framework/StringParameterReference.h"

#include <QDomElement>

namespace cb_data {

// One `param` element of a DOVEL options list; edits go straight into the project document.
class CBStringParameterReference : public harlo::StringParameterReference {
public:
    explicit CBStringParameterReference(QDomElement param) : param_(param) {}
    QString value() const override;
    void setValue(const QString& value) override;

private:
    QDomElement param_;
};

}  // namespace cb_data
