#pragma once

#include <QDomElement>
#include <QMetaType>

// A parameter element travels in a widget's DomNode property (file cells of the Advanced tab,
// help look-up of the editors).
Q_DECLARE_METATYPE(QDomElement)
