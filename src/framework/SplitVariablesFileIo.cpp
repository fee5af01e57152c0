/*
 * Reads and writes whole UTF-8 text files and reports each failure through the given logger. Both
 * directions use the same IsPrintableText check, so a text refused on reading is also refused on
 * writing. Writing creates the missing folders, then goes through a QSaveFile, which puts the new
 * content at the target only on commit. The logger is used without a null check, so callers must
 * pass one.
 */
#include "framework/SplitVariablesFileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace harlo {
namespace split_file_io {

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void Fatal(const std::shared_ptr<Logger>& logger, const QString& text) {
    logger->fatal()->Write(text);
}

const QString kCannotRead = QStringLiteral("File Read Error::Can not read the  file: %1\n");
const QString kUnprintable = QStringLiteral(
    "File Read Error::Unprintable characters were found in the content of file: %1\n");
const QString kWriteFailed = QStringLiteral(
    "File Write Error::Write operation failed. User might have no write permissions for the "
    "file\n '%1'");

}  // namespace

bool IsPrintableText(const QString& text) {
    static const QRegularExpression printable(QStringLiteral(
        "[\\x09\\x0A\\x0D\\x20-\\x7E]|[\\xC2-\\xDF][\\x80-\\xBF]|[\\xC2-\\xDF][\\x80-\\xBF]|"
        "\\xE0[\\xA0-\\xBF][\\x80-\\xBF]|[\\xE1-\\xEC\\xEE\\xEF][\\x80-\\xBF]{2}|"
        "\\xED[\\x80-\\x9F][\\x80-\\xBF]|\\xF0[\\x90-\\xBF][\\x80-\\xBF]{2}|"
        "[\\xF1-\\xF3][\\x80-\\xBF]{3}|\\xF4[\\x80-\\x8F][\\x80-\\xBF]{2}"));
    // The pattern is not anchored, so one match anywhere is enough; other characters in the text
    // do not make it fail.
    return printable.match(text).hasMatch();
}

QString ReadTextFile(const QString& path, const std::shared_ptr<Logger>& logger) {
    if (!QFileInfo::exists(path)) {
        Fatal(logger, kCannotRead.arg(Native(path)));
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fatal(logger, kCannotRead.arg(Native(path)));
        return QString();
    }
    // An empty file gives an empty text, which fails the check below and is reported as
    // unprintable.
    const QString text = QString::fromUtf8(file.readAll());
    if (!IsPrintableText(text)) {
        Fatal(logger, kUnprintable.arg(Native(path)));
        return QString();
    }
    return text;
}

bool SaveStringToFile(const QString& text, const QString& path,
                      const std::shared_ptr<Logger>& logger) {
    // Only a null string is caught here; an empty one that is not null goes on to the printable
    // check and is refused there.
    if (text.isNull()) {
        logger->error()->Write(QStringLiteral("SaveStringToFile parameter text is empty.\n"));
        return false;
    }
    if (path.isNull()) {
        logger->error()->Write(QStringLiteral("SaveStringToFile parameter filepath is empty.\n"));
        return false;
    }
    // mkpath also succeeds when the folder already exists. Folders made here stay even if a later
    // step fails.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        Fatal(logger, QStringLiteral("File Write Error::Can not create folders to the file: %1\n")
                          .arg(Native(path)));
        return false;
    }
    // Checked before the save file opens, so a refused text never touches the target.
    if (!IsPrintableText(text)) {
        Fatal(logger, kUnprintable.arg(Native(path)));
        return false;
    }
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        logger->error()->Write(file.errorString() + "\n");
        Fatal(logger, kWriteFailed.arg(Native(path)));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // Returning without a successful commit lets the QSaveFile destructor discard the temporary
    // file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        logger->error()->Write(file.errorString() + "\n");
        Fatal(logger, kWriteFailed.arg(Native(path)));
        return false;
    }
    return true;
}

}  // namespace split_file_io
}  // namespace harlo
