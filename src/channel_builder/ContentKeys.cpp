/*
 * Turns an XML node into a text that does not depend on attribute order, comments or processing
 * instructions, and hashes that text into a short key. ContentKey calls CanonicalXml, whose
 * recursive walk appends to one string, and keeps the start of the hash of its UTF-8 bytes. A
 * separate check tells whether a name is a single path component.
 */
#include "channel_builder/ContentKeys.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>

#include <map>

namespace cb_data {
namespace {

QString Escaped(QString text, bool inAttribute) {
    // The ampersand has to go first, or the "&lt;" made below would be escaped again into
    // "&amp;lt;".
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    if (inAttribute) text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return text;
}

// The exact output feeds ContentKey, so changing even a blank or a line break here gives new keys
// to unchanged content.
void Write(const QDomNode& node, int depth, QString& out) {
    const QString indent(depth, QLatin1Char(' '));
    // A document writes nothing of its own and passes depth on, so its root element starts at the
    // same indent as when written alone.
    if (node.isDocument()) {
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            Write(child, depth, out);
        return;
    }
    if (node.isText() || node.isCDATASection()) {
        out += indent + Escaped(node.nodeValue(), false) + QLatin1Char('\n');
        return;
    }
    if (!node.isElement()) return;  // comments and instructions carry no content
    const QDomElement element = node.toElement();
    std::map<QString, QString> sorted;
    const QDomNamedNodeMap all = element.attributes();
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        sorted[attribute.name()] = attribute.value();
    }
    out += indent + QLatin1Char('<') + element.tagName();
    // The two-argument form of arg fills both places in one pass, so a "%1" inside a value is left
    // alone.
    for (const auto& attribute : sorted)
        out += QStringLiteral(" %1=\"%2\"").arg(attribute.first, Escaped(attribute.second, true));
    if (!element.hasChildNodes()) {
        out += QStringLiteral("/>\n");
        return;
    }
    out += QStringLiteral(">\n");
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        Write(child, depth + 1, out);
    out += indent + QStringLiteral("</") + element.tagName() + QStringLiteral(">\n");
}

}  // namespace

QString Sha1Hex(const QByteArray& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

QString CanonicalXml(const QDomNode& node) {
    QString out;
    Write(node, 0, out);
    return out;
}

QString ContentKey(const QDomNode& node) {
    return Sha1Hex(CanonicalXml(node).toUtf8()).left(7);
}

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

}  // namespace cb_data
