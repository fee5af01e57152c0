#include "framework/CipherKey.h"
#include "framework/EncryptedFile.h"
#include "framework/FileCipher.h"
#include "framework/FileHelpers.h"
#include "framework/RegularFileRead.h"
#include "framework/XmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>
#include <vector>

namespace harlo {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void Fatal(const std::shared_ptr<Logger>& logger, const QString& text) {
    logger->fatal()->Write(text);
}

QString CannotReadFile(const QString& path) {
    return QStringLiteral("File Read Error::Can not read the  file: %1\n").arg(Shown(path));
}

QString CannotReadXml(const QString& path) {
    return QStringLiteral("File Read Error::Can not read the xml file: %1\n").arg(Shown(path));
}

QString CannotReadPlainXml(const QString& path) {
    return QStringLiteral("File Read Error:: Can not read the xml file: %1\n").arg(Shown(path));
}

QString Unprintable(const QString& path) {
    return QStringLiteral(
               "File Read Error::Unprintable characters were found in the content of file: %1\n")
        .arg(Shown(path));
}

void ReportParseError(const std::shared_ptr<Logger>& logger, const QString& path,
                      const QString& message, int line, int column) {
    const QString text =
        QStringLiteral("Invalid XML structure in file %1: %2 at line %3 column %4\n")
            .arg(Shown(path), message, QString::number(line), QString::number(column));
    logger->error()->Write(QString::fromUtf8(text.toLatin1()));
}

CipherBuffer Decipher(const QString& path) {
    try {
        return ReadEncryptedFile(path.toUtf8().toStdString(), CallerToken());
    } catch (const std::bad_alloc&) {
        // Too large for the memory the process may take: that, not a damaged file, is the
        // reason the caller must give.
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// Stricter than IsPrintableText: all of it valid UTF-8 and no control character but TAB, LF and
// CR. Detect mode asks this of deciphered bytes, because a plain file can decipher by chance
// (about one in 256 whose size is a multiple of 16) into bytes that are not text.
bool IsCleanText(const QByteArray& withMark) {
    // A leading byte-order mark is text too (the conversion drops it).
    static const QByteArray kByteOrderMark("\xEF\xBB\xBF");
    const QByteArray bytes =
        withMark.startsWith(kByteOrderMark) ? withMark.mid(kByteOrderMark.size()) : withMark;
    if (bytes.isEmpty()) return false;
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return false;  // invalid sequences came back as U+FFFD
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0x7F) return false;
    }
    return true;
}

// True when the file deciphers under this key into a well-formed document. Deciphering alone
// says little: the cipher has no check of its own, and the padding of a file enciphered under
// another key checks out about once in 256.
bool DecryptsToDocument(const QString& path) {
    const QByteArray plain = Decipher(path).toByteArray();
    QDomDocument document;
    return IsCleanText(plain) && document.setContent(plain);
}

// The deciphered bytes as the file's content in detect mode, or empty to read it as plain.
QByteArray DetectEncryptedContent(const QString& path) {
    const QByteArray bytes = Decipher(path).toByteArray();
    return IsCleanText(bytes) ? bytes : QByteArray();
}

bool ParseInto(const QString& path, const std::shared_ptr<Logger>& logger, QDomDocument& doc,
               const QString& text) {
    doc.clear();
    if (!IsPrintableText(text)) {
        Fatal(logger, Unprintable(path));
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, false, &message, &line, &column)) {
        ReportParseError(logger, path, message, line, column);
        return false;
    }
    return true;
}

bool LooksLikeText(const QString& path) {
    const RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
    return read.ok() && IsCleanText(read.bytes);
}

// What is no regular file within the size limit is refused before anything opens it: a FIFO
// would hold the read up for good, a device or a huge file fill the memory. Logs the reader's
// own failure line and the reason; true when refused.
bool RefusedBeforeReading(const std::shared_ptr<Logger>& logger, const QString& path,
                          const QString& failure) {
    // A missing file or a folder keeps the reader's own account of it.
    const QString problem = RegularFileProblem(path, kMaxDocumentBytes);
    if (problem.isEmpty() || !QFileInfo::exists(path) || QFileInfo(path).isDir()) return false;
    Fatal(logger, failure);
    logger->error()->Write(QStringLiteral("%1: %2.\n").arg(Shown(path), problem));
    return true;
}

// A file that is not there: the reader's own line, and what is there instead when it is more
// than nothing (a symbolic link that leads round in a loop or to nothing).
void ReportMissing(const std::shared_ptr<Logger>& logger, const QString& path,
                   const QString& failure) {
    Fatal(logger, failure);
    const QString problem = RegularFileProblem(path, kMaxDocumentBytes);
    if (!problem.isEmpty() && problem != QLatin1String("it does not exist"))
        logger->error()->Write(QStringLiteral("%1: %2.\n").arg(Shown(path), problem));
}

// The one read failure message says nothing of the cause; this line names it.
void ReportWhy(const std::shared_ptr<Logger>& logger, const QString& path) {
    const QString why = EncryptedFileProblem(path);
    if (!why.isEmpty()) logger->error()->Write(QStringLiteral("%1: %2\n").arg(Shown(path), why));
}

bool ReadEncryptedXml(const QString& path, const std::shared_ptr<Logger>& logger,
                      QDomDocument& doc) {
    if (RefusedBeforeReading(logger, path, CannotReadXml(path))) return false;
    const QByteArray plain = Decipher(path).toByteArray();
    // Bytes that are no text are not ours: a file of another key whose padding checked out.
    if (!IsCleanText(plain)) {
        Fatal(logger, CannotReadXml(path));
        if (!ReportCipherKeyProblem(logger, QStringLiteral("File Read Error")))
            ReportWhy(logger, path);
        return false;
    }
    return ParseInto(path, logger, doc, QString::fromUtf8(plain));
}

}  // namespace

bool IsOtherKeyCipherText(const QString& path) {
    const RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
    const QByteArray& bytes = read.bytes;
    if (!read.ok() || bytes.isEmpty() || bytes.size() % 16 != 0) return false;
    if (!CipherKeyProblem().isEmpty() || DecryptsToDocument(path)) return false;
    const QByteArray head = FileCipher().DecryptHead(CipherBuffer(bytes), 4).toByteArray();
    if (IsCleanText(head) && head.trimmed().startsWith('<')) return false;
    return !IsCleanText(bytes);
}

QString EncryptedFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("the file does not exist.");
    if (info.isDir()) return QStringLiteral("this is a folder, not a file.");
    const RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
    if (!read.ok()) return read.problem + QLatin1Char('.');
    const QByteArray& bytes = read.bytes;
    if (bytes.isEmpty()) return QStringLiteral("the file is empty.");
    if (!CipherKeyProblem().isEmpty()) return CipherKeyProblem();
    if (DecryptsToDocument(path)) return QString();
    // Cipher text of this key deciphers block by block, so a file cut short still begins with
    // the document's own text.
    const QByteArray head = FileCipher().DecryptHead(CipherBuffer(bytes), 4).toByteArray();
    if (IsCleanText(head) && head.trimmed().startsWith('<'))
        return QStringLiteral(
            "the file is cut short or damaged: it begins as a file enciphered "
            "under this installation's key but does not end as one.");
    if (IsCleanText(bytes)) return QStringLiteral("the file is plain text, not enciphered.");
    // An enciphered file is a whole number of 16-byte blocks long: bytes of another length are
    // no enciphered file of any key.
    if (bytes.size() % 16 != 0)
        return QStringLiteral(
            "the file is neither XML text nor an enciphered file: it is no HARLO project, or a "
            "damaged one.");
    // Whatever the suffix: such bytes are neither a plain project nor one of this key.
    return QStringLiteral(
        "the file does not decipher under this installation's key file, nor is it XML text: "
        "it is no HARLO project, or one enciphered under another key file.");
}

bool ReportCipherKeyProblem(const std::shared_ptr<Logger>& logger, const QString& title) {
    const QString problem = CipherKeyProblem();
    if (problem.isEmpty()) return false;
    Fatal(logger, QStringLiteral("%1::%2\n").arg(title, problem));
    return true;
}

bool IsPrintableText(const QString& text) {
    static const QRegularExpression printable(QStringLiteral(
        "[\\x09\\x0A\\x0D\\x20-\\x7E]|[\\xC2-\\xDF][\\x80-\\xBF]|[\\xC2-\\xDF][\\x80-\\xBF]|"
        "\\xE0[\\xA0-\\xBF][\\x80-\\xBF]|[\\xE1-\\xEC\\xEE\\xEF][\\x80-\\xBF]{2}|"
        "\\xED[\\x80-\\x9F][\\x80-\\xBF]|\\xF0[\\x90-\\xBF][\\x80-\\xBF]{2}|"
        "[\\xF1-\\xF3][\\x80-\\xBF]{3}|\\xF4[\\x80-\\x8F][\\x80-\\xBF]{2}"));
    return printable.match(text).hasMatch();
}

QString ReadTextFile(const QString& path, const std::shared_ptr<Logger>& logger, int& mode) {
    if (!QFileInfo::exists(path)) {
        mode = kReadEncrypted;
        ReportMissing(logger, path, CannotReadFile(path));
        return {};
    }
    if (RefusedBeforeReading(logger, path, CannotReadFile(path))) return {};
    QByteArray bytes;
    if (mode == kReadEncrypted) {
        bytes = Decipher(path).toByteArray();
        if (bytes.isEmpty()) {
            Fatal(logger, CannotReadFile(path));
            ReportCipherKeyProblem(logger, QStringLiteral("File Read Error"));
            return {};
        }
    } else if (mode != kReadPlain) {
        bytes = DetectEncryptedContent(path);
        mode = bytes.isEmpty() ? kReadPlain : kReadEncrypted;
    }
    if (mode == kReadPlain) {
        RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
        if (!read.ok()) {
            Fatal(logger, CannotReadFile(path));
            logger->error()->Write(QStringLiteral("%1: %2.\n").arg(Shown(path), read.problem));
            return {};
        }
        bytes = std::move(read.bytes);
    }
    const QString text = QString::fromUtf8(bytes);
    if (!IsPrintableText(text)) {
        Fatal(logger, Unprintable(path));
        return {};
    }
    return text;
}

bool ReadXmlFile(const QString& path, const std::shared_ptr<Logger>& logger, QDomDocument& doc,
                 int& mode) {
    if (!QFileInfo::exists(path)) {
        mode = kReadEncrypted;
        ReportMissing(logger, path, CannotReadPlainXml(path));
        return false;
    }
    if (RefusedBeforeReading(logger, path, CannotReadPlainXml(path))) return false;
    if (mode == kReadEncrypted) return ReadEncryptedXml(path, logger, doc);
    const bool detecting = mode != kReadPlain;
    if (detecting) {
        const QByteArray bytes = DetectEncryptedContent(path);
        if (!bytes.isEmpty()) {
            mode = kReadEncrypted;
            return ParseInto(path, logger, doc, QString::fromUtf8(bytes));
        }
    }
    mode = kReadPlain;
    const RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
    if (!read.ok()) {
        Fatal(logger, CannotReadPlainXml(path));
        ReportWhy(logger, path);
        return false;
    }

    doc.clear();
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(read.bytes, false, &message, &line, &column)) {
        // An encrypted file read as plain because the key file is unusable: that is the reason,
        // not the XML its cipher text is not.
        const bool unusableKey = detecting && !CipherKeyProblem().isEmpty();
        const bool keyProblem =
            unusableKey && ReportCipherKeyProblem(logger, QStringLiteral("File Read Error"));
        // Not XML: in detect mode it may as well be a damaged or foreign enciphered file. The
        // reason comes first, the parse error that follows from it after.
        if (!keyProblem && (read.bytes.isEmpty() || (detecting && !LooksLikeText(path))))
            ReportWhy(logger, path);
        if (!unusableKey || IsCleanText(read.bytes))
            ReportParseError(logger, path, message, line, column);
        return false;
    }
    if (!IsPrintableText(doc.toString(1))) {
        Fatal(logger, Unprintable(path));
        return false;
    }
    return true;
}

bool ReadEncryptedXmlFile(const QString& path, const std::shared_ptr<Logger>& logger,
                          QDomDocument& doc, int& mode) {
    mode = kReadEncrypted;
    return ReadEncryptedXml(path, logger, doc);
}

int DetectInputFileKind(const QString& path) {
    if (QFileInfo(path).suffix() == QLatin1String("dovel")) return kDovelSuffix;
    int mode = kReadDetect;
    QString root;
    {
        // The root's name needs no tree; only what does not read as well-formed text goes to
        // the tree reader, whose answer counts.
        QByteArray text;
        if (ReadXmlText(path, text, mode) && !IsWellFormedXml(text, &root)) root.clear();
    }
    if (root.isEmpty()) {
        QDomDocument doc;
        mode = kReadDetect;
        if (!ReadXmlFile(path, std::make_shared<DevNullLogger>(), doc, mode)) return kUnknownInput;
        root = doc.documentElement().tagName();
    }
    // The mode the reader settled on, not the bare decipher probe: a plain file that deciphers
    // by chance is still plain.
    const bool encrypted = mode == kReadEncrypted;
    if (root == QLatin1String("DOVEL")) return encrypted ? kEncryptedChannel : kPlainChannel;
    if (root == QLatin1String("VELDRA"))
        return encrypted ? kEncryptedEngineInput : kPlainEngineInput;
    if (root == QLatin1String("HARLO")) return encrypted ? kEncryptedProject : kPlainProject;
    return kUnknownInput;
}

bool IsWellFormedXml(const QByteArray& xml, QString* root) {
    XmlTextReader text(xml);
    QXmlStreamReader& reader = text.reader();
    QString first;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && first.isEmpty())
            first = reader.name().toString();
    }
    if (reader.hasError() || first.isEmpty()) return false;
    if (root) *root = first;
    return true;
}

bool ReadXmlText(const QString& path, QByteArray& xml, int& mode) {
    const RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
    if (!read.ok() || read.bytes.isEmpty()) return false;
    xml = DetectEncryptedContent(path);
    mode = xml.isEmpty() ? kReadPlain : kReadEncrypted;
    if (xml.isEmpty()) xml = read.bytes;
    return true;
}

bool ReadWellFormedXmlText(const QString& path, const QStringList& roots, QByteArray& xml,
                           int& mode) {
    QByteArray text;
    int readMode = kReadDetect;
    if (!ReadXmlText(path, text, readMode)) return false;
    QString root;
    if (!IsWellFormedXml(text, &root) || (!roots.isEmpty() && !roots.contains(root))) return false;
    xml = std::move(text);
    mode = readMode;
    return true;
}

namespace {

// One item of a document as SameXmlContent sees it.
struct XmlItem {
    QXmlStreamReader::TokenType type = QXmlStreamReader::NoToken;
    QString name;
    QString value;
    std::vector<std::pair<QString, QString>> attributes;
    bool operator==(const XmlItem& other) const {
        return type == other.type && name == other.name && value == other.value &&
               attributes == other.attributes;
    }
};

// The next item that counts; an item of type NoToken at the end or on an error.
XmlItem NextItem(QXmlStreamReader& reader) {
    while (!reader.atEnd()) {
        XmlItem item;
        item.type = reader.readNext();
        switch (item.type) {
            case QXmlStreamReader::StartElement:
                item.name = reader.qualifiedName().toString();
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    item.attributes.emplace_back(attribute.qualifiedName().toString(),
                                                 attribute.value().toString());
                std::sort(item.attributes.begin(), item.attributes.end());
                return item;
            case QXmlStreamReader::EndElement:
                return item;
            case QXmlStreamReader::Characters:
                if (reader.isWhitespace() && !reader.isCDATA()) continue;
                item.value = reader.text().toString();
                return item;
            case QXmlStreamReader::Comment:
                item.value = reader.text().toString();
                return item;
            case QXmlStreamReader::StartDocument:
                // The tree holds an XML declaration as a processing instruction of its own.
                if (reader.documentVersion().isEmpty()) continue;
                item.type = QXmlStreamReader::ProcessingInstruction;
                item.name = QStringLiteral("xml");
                item.value = reader.documentVersion().toString() + QLatin1Char('|') +
                             reader.documentEncoding().toString() + QLatin1Char('|') +
                             (reader.isStandaloneDocument() ? QLatin1Char('1') : QLatin1Char('0'));
                return item;
            case QXmlStreamReader::ProcessingInstruction:
                item.name = reader.processingInstructionTarget().toString();
                item.value = reader.processingInstructionData().toString();
                return item;
            default:
                continue;
        }
    }
    return XmlItem();
}

}  // namespace

bool SameXmlText(const QByteArray& a, const QByteArray& b) {
    // The common case, an output that already holds the project byte for byte.
    if (a == b) return true;
    XmlTextReader firstText(a);
    XmlTextReader secondText(b);
    QXmlStreamReader& first = firstText.reader();
    QXmlStreamReader& second = secondText.reader();
    for (;;) {
        XmlItem x = NextItem(first);
        XmlItem y = NextItem(second);
        // Adjacent text pieces (an entity between them) are one text node of the tree.
        while (x.type == QXmlStreamReader::Characters && y.type == QXmlStreamReader::Characters &&
               x.value != y.value) {
            if (x.value.size() < y.value.size() && y.value.startsWith(x.value)) {
                y.value.remove(0, x.value.size());
                x = NextItem(first);
            } else if (y.value.size() < x.value.size() && x.value.startsWith(y.value)) {
                x.value.remove(0, y.value.size());
                y = NextItem(second);
            } else {
                return false;
            }
        }
        if (!(x == y)) return false;
        if (x.type == QXmlStreamReader::NoToken) return !first.hasError() && !second.hasError();
    }
}

}  // namespace harlo
