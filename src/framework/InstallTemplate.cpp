#include "framework/InstallTemplate.h"

#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"

#include <QDomDocument>
#include <QFileInfo>

namespace harlo {

QString EncipheredInstallTemplate(const QString& encipheredRelative, const QString& plainRelative,
                                  const std::shared_ptr<Logger>& logger) {
    const QString enciphered = ResolveInstallPath(encipheredRelative, nullptr);
    if (!enciphered.isEmpty() && CanDecryptFile(enciphered.toStdString(), CallerToken()))
        return enciphered;
    const QString plain = ResolveInstallPath(plainRelative, nullptr);
    if (plain.isEmpty()) return enciphered;
    QDomDocument document;
    int mode = kReadPlain;
    if (!ReadXmlFile(plain, logger, document, mode)) return {};
    const QString target = QFileInfo(plain).absolutePath() + QLatin1Char('/') +
                           QFileInfo(encipheredRelative).fileName();
    if (!SaveStringToFileMaybeEncrypted(document.toString(1), target, logger, true)) return {};
    return target;
}

}  // namespace harlo
