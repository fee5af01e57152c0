#pragma once

#include "framework/StringParameterReference.h"

#include <QDomElement>

namespace veldra {

// One file-valued text of the project document, read and written in place:
// 0 a topology parameter's `column` ("value"), 1 an `amicomp` ("file"), 2 an AMI `param`
// ("col1"). The element handle shares its node with the document.
template <int Kind>
class VeldraStringParameterReference : public harlo::StringParameterReference {
    static_assert(Kind >= 0 && Kind <= 2, "three kinds of Veldra text parameter");

public:
    explicit VeldraStringParameterReference(QDomElement element) : element_(std::move(element)) {}

    QString value() const override { return element_.attribute(Attribute()); }
    void setValue(const QString& value) override { element_.setAttribute(Attribute(), value); }

    static QString Attribute() {
        switch (Kind) {
            case 0:
                return QStringLiteral("value");
            case 1:
                return QStringLiteral("file");
            default:
                return QStringLiteral("col1");
        }
    }

private:
    QDomElement element_;
};

}  // namespace veldra
