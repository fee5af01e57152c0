/*
 * Reads a cfg file that names a platform file, a bus and a signal group, and uses it to fill the
 * data of one case. Setting the file clears the old values, parses the lines and validates the
 * outcome. Filling the case validates again, loads the platform file and falls back to the cfg
 * text when that gave no tables, so a file has to be set first. The parsed values are shared
 * through members.
 */
#include "kestr/KestrCfgFile.h"

#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/RegularFileRead.h"
#include "framework/SplitVariableReferences.h"
#include "kestr/KestrData.h"
#include "kestr/KestrPlatformFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace kestr {

namespace {

// "2 DDR bus A" -> index 1 and name "DDR bus A"; a number that is not one gives -1.
void ReadSelection(const QStringList& words, int& index, QString& name) {
    bool ok = false;
    const int number = words[1].toInt(&ok, 10);
    // The file counts from 1 and the index from 0. A written 0 also ends as -1, which Validate()
    // reports.
    index = (ok ? number : 0) - 1;
    // The words were split at blanks, so a run of blanks inside a name comes back as one.
    name = words.mid(2).join(QLatin1Char(' '));
}

}  // namespace

KestrCfgFile::KestrCfgFile(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

void KestrCfgFile::ResetValues() {
    cfgPath_.clear();
    busIndex_ = -1;
    busName_.clear();
    groupIndex_ = -1;
    groupName_.clear();
    platformPath_.clear();
    outFileValue_.clear();
}

bool KestrCfgFile::setFile(const QString& path) {
    ResetValues();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        logger_->error()->Write(QString("KestrCfgFile::setFile can't access file %1\n")
                                    .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    cfgPath_ = path;
    return PopulateKestrData();
}

// The path is tried as written first, which for a relative one means the current directory, and
// then against the folder of the cfg. Backslashes become slashes so that both spellings are found.
bool KestrCfgFile::FindPlatformFile(const QString& word) {
    const QString written = QString(word).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString found = written;
    if (!QFileInfo::exists(found))
        found = harlo::MakeAbsolutePath(written, QFileInfo(cfgPath_).absolutePath());
    if (!QFileInfo::exists(found)) {
        logger_->error()->Write(
            QString("KestrCfgFile::PopulateKestrData can't access 'PLATFORM_FILE': %1\n")
                .arg(QDir::toNativeSeparators(written)));
        return false;
    }
    platformPath_ = QFileInfo(found).absoluteFilePath();
    return true;
}

// Does not clear earlier values; setFile() does that before calling it.
bool KestrCfgFile::PopulateKestrData() {
    if (cfgPath_.isEmpty()) return false;
    cfgPath_ = QFileInfo(cfgPath_).absoluteFilePath();
    int mode = harlo::kReadPlain;
    const bool readable = harlo::RegularFileProblem(cfgPath_, harlo::kMaxDocumentBytes).isEmpty();
    const QString text = harlo::ReadTextFile(cfgPath_, logger_, mode);
    // The reader has said why the file cannot be read; the entries it lacks would only blur it.
    if (!readable) return false;
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& raw : text.split(lineEnds, Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        const QString& first = words.first();
        // Keywords match by prefix and need a blank before their value. When one is repeated, the
        // last complete line wins. Lines with too few words are passed over and left for
        // Validate() to report, but a platform file that cannot be found stops the reading at
        // once.
        if (first.startsWith(QLatin1String("PLATFORM_FILE"))) {
            if (words.size() >= 2 && !FindPlatformFile(words[1])) return false;
        } else if (first.startsWith(QLatin1String("BUS_SELECTED"))) {
            if (words.size() >= 3) ReadSelection(words, busIndex_, busName_);
        } else if (first.startsWith(QLatin1String("GROUP_SELECTED"))) {
            if (words.size() >= 3) ReadSelection(words, groupIndex_, groupName_);
        } else if (first.startsWith(QLatin1String("OUT_FILE"))) {
            if (words.size() >= 2) outFileValue_ = words[1];
        }
    }
    // Runs ahead of Validate(), so the variables are registered even if the selection turns out
    // incomplete.
    harlo::RegisterVariables(text);
    return Validate();
}

bool KestrCfgFile::Validate() {
    bool valid = true;
    auto report = [this, &valid](const QString& text) {
        logger_->error()->Write(text);
        valid = false;
    };
    if (cfgPath_.isEmpty()) report(QStringLiteral("CFG file path is empty.\n"));
    if (platformPath_.isEmpty())
        report(QStringLiteral("PLATFORM_FILE file path is empty.\n"));
    else if (!QFileInfo::exists(platformPath_))
        report(QString("PLATFORM_FILE '%1' doesn't exist.\n").arg(platformPath_));
    // The name is tested before the index because a missing line leaves both unset, and this way
    // it gives one finding, not two.
    if (busName_.isEmpty())
        report(QStringLiteral("BUS_SELECTED was not specified.\n"));
    else if (busIndex_ == -1)
        report(QString("BUS_SELECTED '%1' was not found in platform file.\n").arg(busName_));
    if (groupName_.isEmpty())
        report(QStringLiteral("GROUP_SELECTED was not specified.\n"));
    else if (groupIndex_ == -1)
        report(QString("GROUP_SELECTED '%1' was not found in platform file.\n").arg(groupName_));
    return valid;
}

// Checks again because the platform file may have gone since setFile(). When the platform file
// reports success, data is used without a null test.
bool KestrCfgFile::FillCaseData(std::shared_ptr<KestrData>& data) {
    if (!Validate()) return false;
    platform_ = std::make_shared<KestrPlatformFile>(logger_);
    if (!platform_->setFile(platformPath_) ||
        !platform_->PopulateKestrData(busName_, groupName_, data))
        return false;
    // Only the value was kept from the cfg, so the keyword is put back to form the line the reader
    // takes. This comes after the platform file has filled the data.
    if (!outFileValue_.isEmpty())
        data->ReadOutFileLine(QStringLiteral("OUT_FILE ") + outFileValue_);
    // Tables from the platform file take precedence; the cfg text is read for them only when there
    // are none, and its result then decides the return value.
    if (data->HasTables()) return true;
    logger_->warning()->Write(QString("Platform file %1 has no signal group tables for bus:'%2', "
                                      "signal_group:'%3'. Trying to get them from the config "
                                      "file.\n")
                                  .arg(platformPath_, busName_, groupName_));
    return data->ReadCfgText(cfgPath_);
}

}  // namespace kestr
