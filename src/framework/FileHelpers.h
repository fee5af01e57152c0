#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace harlo {

// Read modes of the readers. On return the mode says how the file was read (0 or 1); a missing
// file leaves 1. Callers keep it to write the file back the way it came.
constexpr int kReadPlain = 0;
constexpr int kReadEncrypted = 1;
constexpr int kReadDetect = 2;

// Kinds returned by DetectInputFileKind.
enum InputFileKind {
    kUnknownInput = 0,
    kPlainProject = 1,
    kEncryptedProject = 2,
    kPlainEngineInput = 3,
    kEncryptedEngineInput = 4,
    kPlainChannel = 5,
    kEncryptedChannel = 6,
    kDovelSuffix = 7,
};

// Readers: failures are logged (FATAL "File Read Error::...") and give an empty text or false.
// The logger must not be null.
QString ReadTextFile(const QString& path, const std::shared_ptr<Logger>& logger, int& mode);
bool ReadXmlFile(const QString& path, const std::shared_ptr<Logger>& logger, QDomDocument& doc,
                 int& mode);
// Always reads the file as encrypted XML and sets the mode to 1: plain files are refused.
bool ReadEncryptedXmlFile(const QString& path, const std::shared_ptr<Logger>& logger,
                          QDomDocument& doc, int& mode);

// True as soon as the text holds one TAB, LF, CR or printable ASCII character.
bool IsPrintableText(const QString& text);

int DetectInputFileKind(const QString& path);

// Writers: create missing folders and replace the file only once the new content is complete.
bool CheckSaveTarget(const QString& text, const QString& path,
                     const std::shared_ptr<Logger>& logger);
bool SaveStringToFile(const QString& text, const QString& path,
                      const std::shared_ptr<Logger>& logger);
bool SaveStringToFileMaybeEncrypted(const QString& text, const QString& path,
                                    const std::shared_ptr<Logger>& logger, bool encrypted);

// Why a file cannot be written, read from the file system after a write failed: the folder
// when the folder is in the way (missing, a file, no write permission), the file when the file
// is (a folder in its place, no write permission). Empty when nothing there explains it (a full
// disk, a size limit): the device's own reason is all there is then.
QString WriteObstacle(const QString& path);
// The box text of a failed write of `path`, "File Write Error::…", naming what is in the way,
// else the device's `reason` when there is one.
QString WriteFailureText(const QString& path, const QString& reason);

// Why a file does not read as an enciphered document of this installation, in words for the
// user: a folder, an empty file, a file cut short, a plain text file, bytes that are no
// enciphered file at all, or one written under another key file. Empty when it reads.
QString EncryptedFileProblem(const QString& path);

// Whole cipher blocks that do not decipher under this installation's key and do not begin as a
// file of this key cut short or as plain text: a file written under another key file, or bytes
// that cannot be told from one.
bool IsOtherKeyCipherText(const QString& path);

// Logs the key file problem at FATAL as "<title>::<problem>\n" when there is one; true when it
// logged. The readers and writers call it when a cipher operation failed.
bool ReportCipherKeyProblem(const std::shared_ptr<Logger>& logger, const QString& title);

}  // namespace harlo
