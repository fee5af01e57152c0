/*
 * Holds one project as an XML document in memory, with the split table read from it and a list of
 * helpers working on the same document. A split request is range-checked here and then passed to
 * the helpers in order until one refuses. The split table lives apart from the XML, so it is
 * dumped into the document before an encrypted save and read back after a commit. Folders and
 * program paths are looked up in the document on demand.
 */
#include "framework/HarloProjectXml.h"

#include "framework/FileHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/TreeDataAccessorLegacyDom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace harlo {

// Copies of a QDomDocument are handles on one tree, so edits made here show in the caller's
// document and the reverse. With no path set, Save throws.
HarloProjectXml::HarloProjectXml(QDomDocument document, std::shared_ptr<Logger> logger)
    : QObject(nullptr), LoggableObject(std::move(logger)), document_(document) {
    splitTable_.ReadFromElement(document_.documentElement());
}

HarloProjectXml::HarloProjectXml(QDomDocument document, const QString& filePath,
                                 std::shared_ptr<Logger> logger)
    : HarloProjectXml(document, std::move(logger)) {
    filePath_ = filePath;
}

HarloProjectXml::HarloProjectXml(const QString& filePath, std::shared_ptr<Logger> logger)
    : QObject(nullptr), LoggableObject(std::move(logger)) {
    int mode = kReadEncrypted;
    QDomDocument document;
    if (!ReadEncryptedXmlFile(filePath, logger_, document, mode) || document.isNull()) {
        const QString text = QStringLiteral("Can't load file: '%1'. Exiting...\n").arg(filePath);
        // The logger parameter was moved into the base, so only logger_ is usable here; the base
        // replaces a null one with a silent logger.
        logger_->fatal()->Write(text);
        throw std::invalid_argument(text.toStdString());
    }
    document_ = document;
    filePath_ = filePath;
    splitTable_.ReadFromElement(document_.documentElement());
}

// QObject cannot be copied, so the copy starts without parent or connections, and its accessor_
// stays null until dataTreeAccessor builds one on the new document.
HarloProjectXml::HarloProjectXml(const HarloProjectXml& other)
    : QObject(nullptr), HarloProject(), LoggableObject(other.logger_) {
    splitTable_ = other.splitTable_;
    filePath_ = other.filePath_;
    // A fresh tree: the handle copy of QDomDocument would share the source's nodes.
    document_ = QDomDocument();
    const QDomElement root = other.document_.documentElement();
    // A source without a root element leaves this document null, so IsValid is false for the copy.
    // AddHelper then ties the cloned DOM helpers to this document instead of the source's.
    if (!root.isNull()) document_.appendChild(document_.importNode(root, true));
    for (const auto& helper : other.helpers_) AddHelper(helper->Clone());
}

HarloProjectXml::~HarloProjectXml() = default;

bool HarloProjectXml::IsValid() const {
    if (document_.isNull()) return false;
    for (const auto& helper : helpers_)
        if (!helper->IsValid()) return false;
    return true;
}

// Splits count from 1: with a SplitCount of 4, 1 to 4 pass while 0 and 5 are logged and refused.
// Helpers get the resolved table, not null. The first failing helper ends the loop, and what
// earlier helpers did is not undone here.
bool HarloProjectXml::ApplySplit(const CbRunSettings& settings, int split,
                                 const SplitVariablesTable* table) {
    if (!IsValid()) return false;
    if (!table) table = &splitTable_;
    if (table->IsEmpty() || split < 1 || split > table->SplitCount()) {
        logger_->error()->Write(QStringLiteral("Requested split number %1 is either not positive "
                                               "non zero number, or exeeds maximum number of "
                                               "splits %2")
                                    .arg(split)
                                    .arg(table->IsEmpty() ? 0 : table->SplitCount()));
        return false;
    }
    for (const auto& helper : helpers_)
        if (!helper->ApplySplit(settings, split, table)) return false;
    return true;
}

bool HarloProjectXml::CommitSplitTable(const SplitVariablesTable& table) {
    if (!IsValid() || table.IsEmpty()) return false;
    if (!table.DumpToDom(document_)) return false;
    // Reading back from the document keeps splitTable_ in step with what was just written, so a
    // later save dumps the committed table and not the old one.
    splitTable_.ReadFromElement(document_.documentElement());
    return true;
}

bool HarloProjectXml::ReloadSplitTable() {
    return splitTable_.ReadFromElement(document_.documentElement());
}

StringParameterReferenceList HarloProjectXml::StringParameterReferences() {
    StringParameterReferenceList all;
    if (!IsValid()) return all;
    // Splicing moves the list nodes, so the helpers' order is kept and no reference is copied.
    for (const auto& helper : helpers_) all.splice(all.end(), helper->StringParameterReferences());
    return all;
}

std::unique_ptr<HarloProject> HarloProjectXml::Clone() const {
    return std::make_unique<HarloProjectXml>(*this);
}

// Takes ownership and ignores null. A DOM helper receives the address of this object's own
// document_, which is why a helper must not be shared between projects.
void HarloProjectXml::AddHelper(std::unique_ptr<HarloProject> helper) {
    if (!helper) return;
    if (auto* domHelper = dynamic_cast<DomDocProjectHelper*>(helper.get()))
        domHelper->SetDocument(&document_);
    helpers_.push_back(std::move(helper));
}

bool HarloProjectXml::DumpSplitTable() {
    return splitTable_.DumpToDom(document_);
}

bool HarloProjectXml::WriteEncrypted(const QString& path) {
    return SaveStringToFileMaybeEncrypted(document_.toString(1), path, logger_, true);
}

bool HarloProjectXml::Save() {
    if (filePath_.isEmpty())
        throw std::invalid_argument(
            "HarloProjectXml::Save was not initialized from file, thus can't be saved back.");
    // The table is dumped first because changes made through splitVariablesTable() reach only
    // splitTable_, not the XML.
    if (!IsValid() || !DumpSplitTable()) return false;
    return WriteEncrypted(filePath_);
}

// Returns the path really written, or an empty string on failure: "a.xml" becomes "a.xml.harloe",
// while "a.HARLOE" stays as it is. filePath_ is untouched, so Save still goes to the original
// file.
QString HarloProjectXml::SaveEncryptedCopy(const QString& path) {
    if (!IsValid() || !DumpSplitTable()) return QString();
    QString target = path;
    if (QFileInfo(target).suffix().toLower() != QLatin1String("harloe"))
        target += QStringLiteral(".harloe");
    return WriteEncrypted(target) ? target : QString();
}

QString HarloProjectXml::EnvironmentAttribute(const QString& name) const {
    return document_.documentElement()
        .firstChildElement(QStringLiteral("environment"))
        .attribute(name);
}

QString HarloProjectXml::dovelFolder() const {
    return EnvironmentAttribute(QStringLiteral("dovel"));
}

QString HarloProjectXml::veldraWorkDir() const {
    return EnvironmentAttribute(QStringLiteral("veldra_workdir"));
}

QString HarloProjectXml::localChannelSolverPath() const {
    return ProgramPathBeside(dovelFolder(), QStringLiteral("TOVAN.exe"));
}

QString HarloProjectXml::localChannelToolPath() const {
    return ProgramPathBeside(dovelFolder(), QStringLiteral("TOVANRun.exe"));
}

QString HarloProjectXml::resultsPath() const {
    const QString resultsName = QStringLiteral("Results path");
    const QDomElement outputs =
        document_.elementsByTagName(QStringLiteral("outputs")).item(0).toElement();
    if (!outputs.isNull()) {
        const QDomNodeList params = outputs.elementsByTagName(QStringLiteral("param"));
        for (int i = 0; i < params.count(); ++i) {
            const QDomElement param = params.item(i).toElement();
            // The first param with this name decides, even when it has no column and so yields an
            // empty string; the attribute below is read only when no param matches.
            if (param.attribute(QStringLiteral("name")) == resultsName)
                return param.firstChildElement(QStringLiteral("column"))
                    .attribute(QStringLiteral("value"));
        }
    }
    return document_.documentElement()
        .firstChildElement(QStringLiteral("outputs"))
        .attribute(resultsName);
}

TreeDataAccessorLegacyDom* HarloProjectXml::dataTreeAccessor() {
    // A QObject child, so it goes with the project.
    if (!accessor_) accessor_ = new TreeDataAccessorLegacyDom(document_, logger_, this);
    return accessor_;
}

void HarloProjectXml::onDataReset(QDomDocument document) {
    // Replaced before the accessor is fetched, so an accessor created by the next call already
    // starts on the new document.
    document_ = document;
    dataTreeAccessor()->onDataReset(document);
}

void HarloProjectXml::onDefaultColChange(int column) {
    dataTreeAccessor()->onDefaultColChange(column);
}

// With a reference program /opt/a/x.exe and the name TOVAN.exe, /opt/a/TOVAN.exe is tried first.
// The fallback is returned without checking that it exists, so callers must expect a path to no
// file.
QString ProgramPathBeside(const QString& referencePath, const QString& programFileName) {
    const QString fallback =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + programFileName;
    // The reference is an engine setting, perhaps with its runtime folder after the program. A
    // relative one would name a file of the current folder; a program beside another the project
    // names runs only where that one would.
    const QString reference = ParseEngineSetting(referencePath).program;
    if (reference.isEmpty() || QDir::isRelativePath(reference)) return fallback;
    const QString beside = QFileInfo(reference).absolutePath() + QLatin1Char('/') + programFileName;
    if (QFileInfo::exists(beside) && ProgramRunsWithoutAsking(beside)) return beside;
    return fallback;
}

}  // namespace harlo
