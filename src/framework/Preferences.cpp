/*
 * Holds the user's settings as one XML document in memory: the constructor loads it or builds a
 * default tree, getters and setters work on that tree, and Save writes it out. Reads treat a
 * missing element as an empty value or replace it with a default, while writes go through
 * ElementOrNew, which adds what is missing. unreadableFileOnDisk_ links the constructor to Save,
 * which must first move a damaged file away.
 */
#include "framework/Preferences.h"

#include "framework/FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace harlo {

namespace {

const char kRoot[] = "HARLO_Preferences";

// Elements of a new document in their order, with their one attribute (none for containers).
const struct {
    // The empty attribute values make getters such as defaultColumn fall back to their defaults.
    // An element outside this table, such as KestrBinary, is added when it is first set.
    const char* element;
    const char* attribute;
} kNewDocument[] = {
    {"Binary", "last"},       {"OutputDir", "last"},   {"WorkDir", "last"},
    {"RecentFiles", nullptr}, {"FileMap", nullptr},    {"RepoFileMap", nullptr},
    {"UserProfile", "last"},  {"ColumnView", "multi"}, {"FloatFormat", "digits"},
    {"DefaultCol", "col"},    {"UserName", "name"},    {"PythonBinary", "path"},
    {"SSHBinary", "path"},    {"SFTPBinary", "path"},  {"DovelBinary", "last"},
};

const int kMaxRecentFiles = 5;

}  // namespace

// `parent` counts on the first call only; the static is initialised once and later arguments are
// ignored.
Preferences* Preferences::instance(QObject* parent) {
    // Deliberately never deleted: the preferences outlive every window.
    static Preferences* const singleton = new Preferences(parent);
    return singleton;
}

Preferences::Preferences(QObject* parent)
    : QObject(parent),
      filePath_(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
                "/.config/HARLO/harlo.xml") {
    int mode = kReadPlain;
    // A file that reads well is taken as it stands: elements it lacks are not added here but by
    // ElementOrNew when they are first set.
    if (ReadXmlFile(filePath_, logger_, document_, mode)) return;
    // A missing file simply gives defaults; one that exists but failed to read is kept for Save.
    unreadableFileOnDisk_ = QFileInfo::exists(filePath_);
    BuildNewDocument();
}

void Preferences::BuildNewDocument() {
    // Starts from an empty document, so nothing a failed read may have left in document_ stays.
    document_ = QDomDocument();
    QDomElement root = document_.createElement(kRoot);
    CheckAppended(document_.appendChild(root));
    if (root.isNull()) return;
    for (const auto& entry : kNewDocument) {
        QDomElement element = document_.createElement(entry.element);
        if (entry.attribute) element.setAttribute(entry.attribute, QString(""));
        CheckAppended(root.appendChild(element));
    }
}

void Preferences::CheckAppended(const QDomNode& result) const {
    // QDom reports a failed insertion by returning a null node, so without this check a lost
    // element would go unnoticed.
    if (result.isNull()) logger_->warning()->Write("Null QDomNode operation result.\n");
}

// A null QDom element yields another null element or an empty string, so a missing root, element
// or attribute looks the same as an empty value.
QString Preferences::Attribute(const QString& element, const QString& attribute) const {
    return document_.documentElement().firstChildElement(element).attribute(attribute);
}

QDomElement Preferences::ElementOrNew(const QString& name) {
    QDomElement root = document_.documentElement();
    QDomElement element = root.firstChildElement(name);
    if (element.isNull()) {
        element = document_.createElement(name);
        CheckAppended(root.appendChild(element));
    }
    return element;
}

void Preferences::SetAttribute(const QString& element, const QString& attribute,
                               const QString& value) {
    ElementOrNew(element).setAttribute(attribute, value);
}

QString Preferences::defaultColumn() const {
    const QString value = Attribute("DefaultCol", "col");
    return value.isEmpty() ? QString("1") : value;
}

QString Preferences::floatDigits() const {
    const QString value = Attribute("FloatFormat", "digits");
    return value.isEmpty() ? QString("-1") : value;
}

bool Preferences::isMultiColumnView() const {
    if (document_.isNull()) return false;
    // Only the exact text "true" turns the view on; "1" or "True" counts as off.
    return Attribute("ColumnView", "multi") == "true";
}

// The order is that of the document, where AddRecentFile puts new entries first.
QStringList Preferences::recentFiles() const {
    QStringList files;
    const QDomElement list = document_.documentElement().firstChildElement("RecentFiles");
    for (QDomElement file = list.firstChildElement("File"); !file.isNull();
         file = file.nextSiblingElement("File"))
        files << file.attribute("name");
    return files;
}

QString Preferences::fileMapDefault(const QString& caption) const {
    const QDomElement map = document_.documentElement().firstChildElement("FileMap");
    for (QDomElement file = map.firstChildElement("File"); !file.isNull();
         file = file.nextSiblingElement("File")) {
        if (file.attribute("text") == caption) return file.attribute("default");
    }
    return QString();
}

QString Preferences::sshProgram() const {
    return Attribute("SSHBinary", "path");
}

void Preferences::SetBinary(const QString& value) {
    SetAttribute("Binary", "last", value);
}
void Preferences::SetDovelBinary(const QString& value) {
    SetAttribute("DovelBinary", "last", value);
}
void Preferences::SetKestrBinary(const QString& value) {
    SetAttribute("KestrBinary", "last", value);
}
void Preferences::SetDefaultColumn(const QString& value) {
    SetAttribute("DefaultCol", "col", value);
}
void Preferences::SetFloatDigits(const QString& value) {
    SetAttribute("FloatFormat", "digits", value);
}
void Preferences::SetMultiColumnView(const QString& value) {
    SetAttribute("ColumnView", "multi", value);
}
void Preferences::SetSshProgram(const QString& value) {
    SetAttribute("SSHBinary", "path", value);
}
void Preferences::SetUserProfile(const QString& value) {
    SetAttribute("UserProfile", "last", value);
}
void Preferences::SetWorkDir(const QString& value) {
    SetAttribute("WorkDir", "last", value);
}

void Preferences::SetFileMapDefault(const QString& caption, const QString& folder) {
    QDomElement map = ElementOrNew("FileMap");
    bool matched = false;
    for (QDomElement file = map.firstChildElement("File"); !file.isNull();
         file = file.nextSiblingElement("File")) {
        if (file.attribute("text") == caption) {
            file.setAttribute("default", folder);
            // The loop goes on after a match: should a caption occur twice, both entries get the
            // folder, and fileMapDefault, which reads the first, agrees with them.
            matched = true;
        }
    }
    if (matched) return;
    QDomElement file = document_.createElement("File");
    file.setAttribute("text", caption);
    file.setAttribute("default", folder);
    CheckAppended(map.appendChild(file));
}

void Preferences::AddRecentFile(const QString& path) {
    QDomElement list = ElementOrNew("RecentFiles");
    QDomElement match;
    for (QDomElement file = list.firstChildElement(); !file.isNull();
         file = file.nextSiblingElement()) {
        // Paths are compared as text, so two spellings of one file make two entries.
        if (file.attribute("name") == path) {
            match = file;
            break;
        }
    }
    if (match.isNull()) {
        match = document_.createElement("File");
        match.setAttribute("name", path);
    }
    // Inserting a node that is already in the list moves it, so the path is not listed twice: with
    // a, b, c in the list, adding c again gives c, a, b.
    CheckAppended(list.insertBefore(match, list.firstChild()));
    // Adding f to a, b, c, d, e gives six entries and drops e. One removal is enough for a list
    // within the limit, since a call adds at most one entry.
    if (list.childNodes().count() > kMaxRecentFiles) {
        if (list.removeChild(list.lastChild()).isNull())
            logger_->warning()->Write("Failed to removeChild\n");
    }
}

bool Preferences::SetAsideUnreadableFile() {
    QString aside = filePath_ + ".unreadable";
    // Takes the first free name: harlo.xml.unreadable, then harlo.xml.unreadable.1, .2 and so on,
    // so files set aside earlier are kept.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = filePath_ + ".unreadable." + QString::number(n);
    if (!QFile::rename(filePath_, aside)) {
        logger_->error()->Write(
            QString("Preferences file %1 could not be read and could not be moved aside; it is "
                    "left unchanged.\n")
                .arg(filePath_));
        // The flag stays set, so a later Save tries the move again and writes nothing until it
        // succeeds.
        return false;
    }
    logger_->warning()->Write(QString("Preferences file %1 could not be read; it is kept as %2.\n")
                                  .arg(filePath_, aside));
    unreadableFileOnDisk_ = false;
    return true;
}

bool Preferences::Save() {
    if (unreadableFileOnDisk_ && !SetAsideUnreadableFile()) return false;
    // Folders are made and the old file is replaced only by a complete new one.
    return SaveStringToFile(document_.toString(1), filePath_, logger_);
}

}  // namespace harlo
