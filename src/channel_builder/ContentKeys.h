#pragma once

#include <QByteArray>
#include <QDomNode>
#include <QString>

namespace cb_data {

// Upper-case hexadecimal SHA-1 of the bytes.
QString Sha1Hex(const QByteArray& bytes);

// The first 7 digits of the SHA-1 of the node written with indent 1 and its attributes in name
// order, so the key does not depend on the order a DOM keeps attributes in.
QString ContentKey(const QDomNode& node);
QString CanonicalXml(const QDomNode& node);

// A name from an outside file used as a file name: one plain path component only.
bool IsPlainFileName(const QString& name);

}  // namespace cb_data
