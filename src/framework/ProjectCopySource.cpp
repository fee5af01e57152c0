#include "framework/ProjectCopySource.h"

#include "framework/FileHelpers.h"
#include "framework/RegularFileRead.h"
#include "framework/XmlText.h"

#include <QFile>
#include <QFileInfo>

namespace harlo {

namespace {

constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// The header sector: signature, then at 28 the byte-order mark FFFE; a real file has at least
// the header and one sector.
constexpr int kCompoundHeaderSize = 512;
constexpr int kByteOrderOffset = 28;

}  // namespace

bool IsLegacySpreadsheet(const QString& path) {
    const QByteArray header =
        ReadRegularFileHead(path, kMaxDocumentBytes, kCompoundHeaderSize).bytes;
    return header.size() == kCompoundHeaderSize &&
           header.startsWith(QByteArray(kCompoundSignature, 8)) &&
           header.mid(kByteOrderOffset, 2) == QByteArray("\xFE\xFF", 2);
}

bool ReadProjectDocument(const QString& path, const std::shared_ptr<Logger>& logger,
                         QDomDocument& document) {
    int mode = kReadDetect;
    if (!ReadXmlFile(path, logger, document, mode)) return false;
    const QString root = document.documentElement().tagName();
    if (root == QLatin1String("HARLO") || root == QLatin1String("VELDRA")) return true;
    logger->error()->Write(
        QStringLiteral("%1 is an XML file with the root element '%2', not a HARLO project.\n")
            .arg(path, root));
    return false;
}

CopySource CheckCopySource(const QString& path, const std::shared_ptr<Logger>& logger) {
    if (IsLegacySpreadsheet(path)) return CopySource::kLegacySpreadsheet;
    // The project reader decides first, as for every other command: only what it cannot read
    // is judged as another key's cipher text. A well-formed project needs no tree to be told.
    {
        QByteArray text;
        int mode = kReadDetect;
        if (ReadWellFormedXmlText(path, {QStringLiteral("HARLO"), QStringLiteral("VELDRA")}, text,
                                  mode))
            return CopySource::kProject;
    }
    QDomDocument document;
    if (ReadProjectDocument(path, std::make_shared<DevNullLogger>(), document))
        return CopySource::kProject;
    if (IsOtherKeyCipherText(path)) return CopySource::kOtherKey;
    // Again, for the reasons of the refusal.
    ReadProjectDocument(path, logger, document);
    return CopySource::kRefused;
}

}  // namespace harlo
