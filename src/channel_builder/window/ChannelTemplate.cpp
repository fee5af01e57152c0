/*
 * Resolves the channel template to a path and parses it into a DOM document. The reader stops at
 * an empty path without another message, because the resolver has already logged that case.
 */
#include "channel_builder/window/ChannelTemplate.h"

#include "framework/FileHelpers.h"
#include "framework/InstallTemplate.h"

namespace cb_window {

namespace {

const QString kTemplate = QStringLiteral("data/CB_template.xmle");
const QString kPlainTemplate = QStringLiteral("data/CB_template.xml");

}  // namespace

QString ChannelTemplatePath(const std::shared_ptr<harlo::Logger>& logger) {
    const QString path = harlo::EncipheredInstallTemplate(kTemplate, kPlainTemplate, logger);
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
    // A read that succeeds but leaves no root element counts as a failure too, so after true the
    // caller can use documentElement().
    return harlo::ReadEncryptedXmlFile(path, logger, document, mode) &&
           !document.documentElement().isNull();
}

}  // namespace cb_window
