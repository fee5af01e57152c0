#include "framework/ProjectCopySource.h"

#include "framework/FileHelpers.h"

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
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(kCompoundHeaderSize);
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
    if (IsOtherKeyCipherText(path)) return CopySource::kOtherKey;
    QDomDocument document;
    return ReadProjectDocument(path, logger, document) ? CopySource::kProject
                                                       : CopySource::kRefused;
}

}  // namespace harlo
