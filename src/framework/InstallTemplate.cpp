#include "framework/InstallTemplate.h"

#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace harlo {

namespace {

// Where this process keeps templates enciphered under its own key when the installation's copy
// is under another key or the installation cannot be written: beside the process's other
// temporary files, removed when the process ends.
QString PrivateTemplateFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid()) {
        folder = std::make_unique<QTemporaryDir>(ProcessTemporaryFolder() +
                                                 QStringLiteral("/templates-XXXXXX"));
    }
    return folder->isValid() ? folder->path() : QString();
}

// `text` enciphered into a scratch file beside `target`; empty when it cannot be written.
QString EncipheredScratch(const QString& text, const QString& target,
                          const std::shared_ptr<Logger>& logger) {
    QTemporaryFile scratch(target + QStringLiteral(".XXXXXX"));
    if (!scratch.open()) return {};
    scratch.close();
    if (!SaveStringToFileMaybeEncrypted(text, scratch.fileName(), logger, true)) return {};
    scratch.setAutoRemove(false);
    return scratch.fileName();
}

// A copy enciphered under another key can still decrypt under ours (the cipher has no check of
// its own, and about one in 256 wrong keys leaves a valid padding) to bytes that are no
// template: only a well-formed document counts as ours.
bool OpensAsDocument(const QString& path) {
    try {
        const CipherBuffer plain = ReadEncryptedFile(path.toStdString(), CallerToken());
        QDomDocument document;
        return !plain.isEmpty() && document.setContent(plain.toByteArray());
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

QString EncipheredInstallTemplate(const QString& encipheredRelative, const QString& plainRelative,
                                  const std::shared_ptr<Logger>& logger) {
    const QString enciphered = ResolveInstallPath(encipheredRelative, nullptr);
    if (!enciphered.isEmpty() && OpensAsDocument(enciphered)) return enciphered;
    const QString plain = ResolveInstallPath(plainRelative, nullptr);
    if (plain.isEmpty()) return enciphered;
    QDomDocument document;
    int mode = kReadPlain;
    if (!ReadXmlFile(plain, logger, document, mode)) return {};
    const QString text = document.toString(1);
    const QString name = QFileInfo(encipheredRelative).fileName();
    const QString installed = QFileInfo(plain).absolutePath() + QLatin1Char('/') + name;
    // First use: the installation keeps the first complete copy, so a template already handed
    // out never changes under its users when several programs start at once.
    if (!QFileInfo::exists(installed)) {
        const QString scratch = EncipheredScratch(text, installed, logger);
        if (!scratch.isEmpty()) {
            const bool linked = ::link(QFile::encodeName(scratch).constData(),
                                       QFile::encodeName(installed).constData()) == 0;
            QFile::remove(scratch);
            if (linked || OpensAsDocument(installed)) return installed;
        }
    }
    // The installation's copy is under another key (programs with their own key files share
    // it) or cannot be written: this process enciphers its own and leaves the shared one alone.
    const QString folder = PrivateTemplateFolder();
    if (folder.isEmpty()) return {};
    const QString own = folder + QLatin1Char('/') + name;
    if (OpensAsDocument(own)) return own;
    const QString scratch = EncipheredScratch(text, own, logger);
    if (scratch.isEmpty()) return {};
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(own).constData()) !=
        0) {
        QFile::remove(scratch);
        return {};
    }
    return own;
}

}  // namespace harlo
