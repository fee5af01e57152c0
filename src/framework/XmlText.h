#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// Documents read as text, without a document tree: a tree takes some 30 times the file's size
// in memory, which a large split table does not fit. Each answer is what the tree readers would
// answer for a well-formed file; on anything else these say no, and the caller takes the tree
// reader, which reports why.
namespace harlo {

// A stream reader over a text that decodes it a piece at a time: one made on the QByteArray
// itself decodes the whole text first, which takes twice the text's size again.
class XmlTextReader {
public:
    explicit XmlTextReader(const QByteArray& xml) {
        buffer_.setData(xml);
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
    }
    XmlTextReader(const XmlTextReader&) = delete;
    XmlTextReader& operator=(const XmlTextReader&) = delete;
    QXmlStreamReader& reader() { return reader_; }

private:
    QBuffer buffer_;
    QXmlStreamReader reader_;
};

// The file's XML text as ReadXmlFile in detect mode takes it (deciphered when it deciphers
// under this key into text, else as it stands), when it is well-formed and its root element is
// one of `roots` (any root when it is empty); `mode` becomes 1 or 0 as the file was read. False,
// with nothing logged, otherwise.
bool ReadWellFormedXmlText(const QString& path, const QStringList& roots, QByteArray& xml,
                           int& mode);

// The file's content as ReadXmlFile in detect mode takes it, unchecked; false when it is no
// regular file within the size limit or is empty.
bool ReadXmlText(const QString& path, QByteArray& xml, int& mode);

// Whether the text is well-formed XML; its root element's name in *root.
bool IsWellFormedXml(const QByteArray& xml, QString* root = nullptr);

// Whether two well-formed texts hold the same document as SameXmlContent compares them: the
// same elements, attributes in any order, text, comments and processing instructions; text of
// white space alone between elements does not count.
bool SameXmlText(const QByteArray& a, const QByteArray& b);

}  // namespace harlo
