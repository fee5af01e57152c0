#include "channel_builder/window/ChannelTemplate.h"

#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"

#include <QFileInfo>

namespace cb_window {

namespace {

const QString kTemplate = QStringLiteral("data/CB_template.xmle");
const QString kPlainTemplate = QStringLiteral("data/CB_template.xml");

bool Opens(const QString& path) {
    return harlo::CanDecryptFile(path.toStdString(), harlo::CallerToken());
}

// Enciphers the plain template beside itself; empty when there is none or it cannot be written.
QString EncipherPlainTemplate(const std::shared_ptr<harlo::Logger>& logger) {
    const QString plain = harlo::ResolveInstallPath(kPlainTemplate, nullptr);
    if (plain.isEmpty()) return {};
    QDomDocument document;
    int mode = harlo::kReadPlain;
    if (!harlo::ReadXmlFile(plain, logger, document, mode)) return {};
    const QString target = QFileInfo(plain).absolutePath() + QStringLiteral("/CB_template.xmle");
    if (!harlo::SaveStringToFileMaybeEncrypted(document.toString(1), target, logger, true))
        return {};
    return target;
}

}  // namespace

QString ChannelTemplatePath(const std::shared_ptr<harlo::Logger>& logger) {
    QString path = harlo::ResolveInstallPath(kTemplate, nullptr);
    if (path.isEmpty() || !Opens(path)) {
        const QString made = EncipherPlainTemplate(logger);
        if (!made.isEmpty()) path = made;
    }
    if (path.isEmpty())
        logger->error()->Write(
            QStringLiteral("Failed to find Channel Builder template file 'CB_template.xmle' under "
                           "HARLO install folder.n"));
    return path;
}

bool ReadChannelTemplate(QDomDocument& document, const std::shared_ptr<harlo::Logger>& logger) {
    const QString path = ChannelTemplatePath(logger);
    if (path.isEmpty()) return false;
    int mode = harlo::kReadEncrypted;
    return harlo::ReadEncryptedXmlFile(path, logger, document, mode) &&
           !document.documentElement().isNull();
}

}  // namespace cb_window
