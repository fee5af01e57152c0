#pragma once

#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QStringList>

namespace harlo {

// Per-user settings of the program in ~/.config/HARLO/harlo.xml, read once on first use and
// written back only by Save. GUI thread only.
class Preferences : public QObject, public LoggableObject {
public:
    // The process-wide object, created on the first call and never destroyed.
    static Preferences* instance(QObject* parent = nullptr);

    // Reads the file of the current home folder; a fresh object per call (tests use this).
    explicit Preferences(QObject* parent = nullptr);

    QString defaultColumn() const;
    QString floatDigits() const;
    bool isMultiColumnView() const;
    QStringList recentFiles() const;
    QString fileMapDefault(const QString& caption) const;
    QString sshProgram() const;

    void SetBinary(const QString& value);
    void SetDovelBinary(const QString& value);
    void SetKestrBinary(const QString& value);
    void SetDefaultColumn(const QString& value);
    void SetFloatDigits(const QString& value);
    void SetMultiColumnView(const QString& value);
    void SetSshProgram(const QString& value);
    void SetUserProfile(const QString& value);
    void SetWorkDir(const QString& value);

    void SetFileMapDefault(const QString& caption, const QString& folder);
    void AddRecentFile(const QString& path);

    // Writes the document; false when the file could not be written (already logged).
    bool Save();

    const QString& filePath() const { return filePath_; }

private:
    void BuildNewDocument();
    QString Attribute(const QString& element, const QString& attribute) const;
    QDomElement ElementOrNew(const QString& element);
    void SetAttribute(const QString& element, const QString& attribute, const QString& value);
    void CheckAppended(const QDomNode& result) const;
    bool SetAsideUnreadableFile();

    QString filePath_;
    QDomDocument document_;
    // An existing file that could not be read; moved aside before the first Save so a
    // damaged file is never overwritten with defaults.
    bool unreadableFileOnDisk_ = false;
};

}  // namespace harlo
