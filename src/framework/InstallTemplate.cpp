#include "framework/InstallTemplate.h"

#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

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
    // Present but not readable under this key: a stale copy, replaced.
    const bool stale = QFileInfo::exists(target);
    QTemporaryFile scratch(target + QStringLiteral(".XXXXXX"));
    if (!scratch.open()) return {};
    scratch.close();
    if (!SaveStringToFileMaybeEncrypted(document.toString(1), scratch.fileName(), logger, true))
        return {};
    const QByteArray from = QFile::encodeName(scratch.fileName());
    const QByteArray to = QFile::encodeName(target);
    if (stale) return std::rename(from.constData(), to.constData()) == 0 ? target : QString();
    // Several programs may meet the first use at once: the first complete copy stays, so a
    // template already handed out never changes under its users.
    if (::link(from.constData(), to.constData()) == 0 ||
        CanDecryptFile(target.toStdString(), CallerToken()))
        return target;
    return {};
}

}  // namespace harlo
