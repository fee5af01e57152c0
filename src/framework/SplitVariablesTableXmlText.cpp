// The split table written into a document's text, as DumpToDom writes it into its tree: a tree
// of a long table takes some 40 times the file's size, the text about once.
#include "framework/SplitVariablesTable.h"
#include "framework/XmlText.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace harlo {

namespace {

// Attribute text as the tree writer escapes it, so that the value reads back unchanged.
void AppendAttribute(QByteArray& out, const QString& name, const QString& value) {
    // The leading space lets calls be chained straight after a tag name or an earlier attribute.
    out += ' ';
    out += name.toUtf8();
    out += "=\"";
    // Collected in UTF-16 and converted once at the end: a character outside the basic plane is
    // two QChars, and converting each half alone would lose it.
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '&':
                escaped += QLatin1String("&amp;");
                break;
            case '<':
                escaped += QLatin1String("&lt;");
                break;
            case '>':
                escaped += QLatin1String("&gt;");
                break;
            case '"':
                escaped += QLatin1String("&quot;");
                break;
            // An XML parser turns a literal line break or tab inside an attribute into a space, so
            // these three go out as character references to survive the next read.
            case '\n':
                escaped += QLatin1String("&#xa;");
                break;
            case '\r':
                escaped += QLatin1String("&#xd;");
                break;
            case '\t':
                escaped += QLatin1String("&#x9;");
                break;
            default:
                escaped += c;
        }
    }
    out += escaped.toUtf8();
    out += '"';
}

// Byte offsets in UTF-8 text of the given offsets in UTF-16 code units (ascending); false when
// the text is not UTF-8 that far.
bool ByteOffsets(const QByteArray& utf8, int skip, const std::vector<qint64>& units,
                 std::vector<qint64>& bytes) {
    // One forward walk serves all the offsets, which is why they must ascend; equal neighbours are
    // fine and give the same byte offset.
    bytes.clear();
    qint64 unit = 0;
    qint64 at = skip;
    for (const qint64 wanted : units) {
        while (unit < wanted) {
            if (at >= utf8.size()) return false;
            const uchar lead = uchar(utf8.at(int(at)));
            // The lead byte gives the sequence length, and only a four-byte sequence counts as two
            // UTF-16 units. For "aé😀" the unit offsets 1, 2 and 4 become the byte offsets 1, 3 and
            // 7.
            const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            at += length;
            unit += length == 4 ? 2 : 1;
        }
        // The walk overshoots when the wanted offset falls between the two halves of a surrogate
        // pair, which has no byte position.
        if (unit != wanted) return false;
        bytes.push_back(at);
    }
    return true;
}

}  // namespace

// Works in two steps: a streaming pass only notes offsets and the root's name and attributes, then
// the new text is joined from untouched slices of the old one, a rebuilt root start tag and a
// fresh table.
bool SplitVariablesTable::DumpToXmlText(QByteArray& xml) const {
    // Where the root's start and end tags and the first `variables` child end, in UTF-16 units.
    // The reader's offset after a tag is where the tag ends; a tag starts at the last '<'
    // before that (no attribute value holds a '<').
    int depth = 0;
    qint64 rootTagEnd = -1, rootEnd = -1, tableTagEnd = -1, tableEnd = -1;
    bool inTable = false;
    QString rootName;
    QXmlStreamAttributes rootAttributes;
    QXmlStreamNamespaceDeclarations rootNamespaces;
    {
        XmlTextReader text(xml);
        QXmlStreamReader& reader = text.reader();
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartDocument) {
                const QString encoding = reader.documentEncoding().toString();
                // compare() is non-zero on a difference, so any other declared encoding is
                // refused; a missing declaration passes.
                if (!encoding.isEmpty() &&
                    encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive))
                    return false;
            } else if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 1) {
                    rootTagEnd = reader.characterOffset();
                    rootName = reader.qualifiedName().toString();
                    rootAttributes = reader.attributes();
                    rootNamespaces = reader.namespaceDeclarations();
                } else if (depth == 2 && tableTagEnd < 0 &&
                           reader.qualifiedName() == QLatin1String("variables")) {
                    tableTagEnd = reader.characterOffset();
                    inTable = true;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                // depth is lowered only after these checks, so an end tag sees the same depth as
                // its start tag. inTable keeps the end of a sibling element from being taken for
                // the table's.
                if (depth == 2 && inTable) {
                    tableEnd = reader.characterOffset();
                    inTable = false;
                } else if (depth == 1) {
                    rootEnd = reader.characterOffset();
                }
                --depth;
            }
        }
        if (reader.hasError()) return false;
    }
    if (rootTagEnd < 0 || rootEnd < 0) return false;

    // A byte-order mark is no character of the reader's.
    const int skip = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const bool haveTable = tableTagEnd >= 0;
    // Document order, and so ascending as ByteOffsets needs: the table lies inside the root.
    std::vector<qint64> units{rootTagEnd};
    if (haveTable) units.insert(units.end(), {tableTagEnd, tableEnd});
    units.push_back(rootEnd);
    std::vector<qint64> ends;
    if (!ByteOffsets(xml, skip, units, ends)) return false;
    const qint64 rootTagAt = ends[0];
    // Searching bytes is sound here, as '<' never occurs within a multi-byte UTF-8 sequence.
    const qint64 rootAt = xml.lastIndexOf('<', int(rootTagAt) - 1);
    const qint64 tableAt = haveTable ? xml.lastIndexOf('<', int(ends[1]) - 1) : -1;
    const qint64 tableEndAt = haveTable ? ends[2] : -1;
    const qint64 rootEndAt = ends.back();
    // A self-closing root such as <a/> yields its start and end at the same offset, while <a></a>
    // does not.
    const bool rootEmpty = rootEndAt == rootTagAt;
    const qint64 rootCloseAt = rootEmpty ? -1 : xml.lastIndexOf('<', int(rootEndAt) - 1);
    if (rootAt < 0 || (haveTable && tableAt < rootTagAt) || (!rootEmpty && rootCloseAt < 0))
        return false;

    // Without variables at least one row is still written: a split count of 0 gives 1 row,
    // carrying only its number.
    const int rowCount = variables_.empty() ? std::max(splitCount_, 1) : splitCount_;
    QByteArray table = "<variables>\n  <var_list";
    AppendAttribute(table, QStringLiteral("count"), QString::number(VariableCount()));
    int index = 1;
    std::vector<QString> attributes;
    for (const auto& entry : variables_) {
        // The rows reuse these names, so value2 in a row belongs to the variable that var_list
        // names as value2; both loops follow the map's order.
        attributes.push_back(QStringLiteral("value%1").arg(index++));
        AppendAttribute(table, attributes.back(), entry.first);
    }
    table += "/>\n";
    QByteArray out;
    out.reserve(xml.size() + 64);
    // Whatever precedes the root tag, including a byte-order mark, is copied byte for byte.
    out.append(xml.constData(), int(rootAt));
    out += '<' + rootName.toUtf8();
    for (const QXmlStreamNamespaceDeclaration& declaration : rootNamespaces)
        AppendAttribute(out,
                        declaration.prefix().isEmpty()
                            ? QStringLiteral("xmlns")
                            : QStringLiteral("xmlns:") + declaration.prefix().toString(),
                        declaration.namespaceUri().toString());
    bool rowsSet = false;
    for (const QXmlStreamAttribute& attribute : rootAttributes) {
        // An existing `rows` attribute is replaced where it stands, keeping the attribute order;
        // otherwise it is added last.
        const bool rows = attribute.qualifiedName() == QLatin1String("rows");
        rowsSet = rowsSet || rows;
        AppendAttribute(out, attribute.qualifiedName().toString(),
                        rows ? QString::number(rowCount) : attribute.value().toString());
    }
    if (!rowsSet) AppendAttribute(out, QStringLiteral("rows"), QString::number(rowCount));
    out += '>';
    // Up to the table (or the root's end tag), the new table, and the rest as it was.
    if (rootEmpty)
        out += '\n';
    else
        out.append(xml.constData() + rootTagAt,
                   int((haveTable ? tableAt : rootCloseAt) - rootTagAt));
    out += table;
    for (int k = 0; k < rowCount; ++k) {
        out += "  <row";
        AppendAttribute(out, QStringLiteral("no"), QString::number(k + 1));
        size_t column = 0;
        for (const auto& entry : variables_) {
            const QString& attribute = attributes[column++];
            // column advances even when a value is skipped, so later variables keep their own
            // attribute names. Index k holds split k + 1.
            if (size_t(k) < entry.second.size()) AppendAttribute(out, attribute, entry.second[k]);
        }
        out += "/>\n";
    }
    out += "</variables>";
    if (rootEmpty) {
        // The root was reopened with a plain '>' above, so a formerly self-closing one needs an
        // end tag here before the text that followed it.
        out += "\n</" + rootName.toUtf8() + '>';
        out.append(xml.constData() + rootTagAt, int(xml.size() - rootTagAt));
    } else {
        if (!haveTable) out += '\n';
        // Resuming after the old table's end tag is what drops the old table; without one, the
        // copy resumes at the root's end tag.
        const qint64 rest = haveTable ? tableEndAt : rootCloseAt;
        out.append(xml.constData() + rest, int(xml.size() - rest));
    }
    // The caller's text is replaced only here, so every earlier return of false leaves it as it
    // was.
    xml = std::move(out);
    return true;
}

}  // namespace harlo
