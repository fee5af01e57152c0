/*
 * Holds the open project as one DOM document, together with the project object and the models
 * built on it. Loading has two stages: CheckInputFile() parses, converts and checks a document
 * kept aside, and AdoptCheckedInputFile() makes it current and rebuilds what depends on it. The
 * setters store a value in a member, in the document or in both, and several of them signal a
 * change. RebuildProject() connects the project object to two of those signals. Callers share one
 * object, made on demand by instance() and destroyed by ResetInstance().
 */
#include "framework/Configuration.h"

#include "framework/DataGlobalModel.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/PrbsSection.h"
#include "framework/Preferences.h"
#include "framework/SplitVariablesTableModel.h"
#include "framework/TreeDataAccessorLegacyDom.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

namespace {

std::unique_ptr<Configuration>& Instance() {
    static std::unique_ptr<Configuration> instance;
    return instance;
}

// What the topology of a loaded document says, kept apart until the load succeeds.
struct TopologyFacts {
    // Starts as true and is cleared by a topology that fails the check.
    bool complete = true;
    // A handle into the checked document, not a copy; null when no component has the type RRR, and
    // the last one found when there are several.
    QDomElement repeater;
};

TopologyFacts CheckTopology(const QDomElement& root) {
    TopologyFacts facts;
    bool tx = false;
    bool rx = false;
    const QDomNodeList topologies = root.elementsByTagName(QStringLiteral("topology"));
    for (int t = 0; t < topologies.count(); ++t) {
        const QDomNodeList components =
            topologies.item(t).toElement().elementsByTagName(QStringLiteral("component"));
        for (int c = 0; c < components.count(); ++c) {
            const QDomElement component = components.item(c).toElement();
            const QString type = component.attribute(QStringLiteral("type"));
            if (type == QLatin1String("RRR")) facts.repeater = component;
            tx = tx || type == QLatin1String("TX");
            rx = rx || type == QLatin1String("RX");
        }
        if (!tx || !rx) facts.complete = false;
    }
    return facts;
}

}  // namespace

// Defined with the normalisation rules.
bool UpgradeDataChannelIn(QDomDocument& document);

// Creates the object at the first call, and again at the first call after ResetInstance().
// Pointers obtained before a reset must not be used after it.
Configuration* Configuration::instance() {
    std::unique_ptr<Configuration>& instance = Instance();
    if (!instance) instance.reset(new Configuration());
    return instance.get();
}

void Configuration::ResetInstance() {
    Instance().reset();
}

Configuration::Configuration() : QObject(nullptr), workDirectory_(QDir::currentPath()) {
    // Registering the type lets a signal that carries a QDomDocument pass through queued
    // connections.
    qRegisterMetaType<QDomDocument>();
}

Configuration::~Configuration() = default;

harlo::SplitVariablesTable* Configuration::splitVariablesTable() {
    return project_ ? project_->splitVariablesTable() : nullptr;
}

// Made at the first request that finds a project with a table, then reused until RebuildProject()
// drops it. Returns null before that, so callers must check.
harlo::SplitVariablesTableModel* Configuration::splitVariablesTableModel() {
    if (!splitTableModel_ && project_ && project_->splitVariablesTable())
        splitTableModel_ = std::make_unique<harlo::SplitVariablesTableModel>(
            project_->splitVariablesTable(), this, logger_);
    return splitTableModel_.get();
}

harlo::DataGlobalModel* Configuration::globalModel() {
    // Without a project there is no tree to show.
    if (!project_) return nullptr;
    if (!globalModel_) {
        globalModel_ = std::make_unique<harlo::DataGlobalModel>(logger_, this);
        // The model works on the accessor of the current project, which is why RebuildProject()
        // discards the model before the project.
        globalModel_->SetAccessor(project_->dataTreeAccessor());
    }
    return globalModel_.get();
}

void Configuration::SnapshotDocument(const QDomDocument& document) {
    // Plain copies of a QDomDocument share their nodes. The deep clone keeps later edits of the
    // document out of the snapshot.
    snapshot_ = document.cloneNode(true).toDocument();
}

QDomElement Configuration::variablesElement() const {
    return document_.documentElement().firstChildElement(QStringLiteral("variables"));
}

// The member and the attribute are both updated before the signal goes out, so receivers see the
// new count in either place. An unchanged count sends nothing.
void Configuration::SetColumnCount(int n) {
    if (n == columnCount_) return;
    columnCount_ = n;
    document_.documentElement().setAttribute(QStringLiteral("columns"), QString::number(n));
    emit DataReset(document_);
}

// Read from the document at each call, with no member to keep in step; a missing or non-numeric
// attribute gives 0.
int Configuration::splitCount() const {
    return document_.documentElement().attribute(QStringLiteral("rows")).toInt();
}

void Configuration::SetSplitCount(int n) {
    document_.documentElement().setAttribute(QStringLiteral("rows"), QString::number(n));
}

void Configuration::SetDefaultColumn(int column) {
    if (column != defaultColumn_) {
        defaultColumn_ = column;
        emit DefaultColumnChanged(column);
    }
    // The preference is written even when the column is unchanged, while the signal above goes out
    // only for a real change.
    harlo::Preferences::instance()->SetDefaultColumn(QString::number(column));
}

void Configuration::SetUserProfile(int level) {
    if (level == userProfile_) return;
    userProfile_ = level;
    emit UserProfileChanged(level);
}

void Configuration::SetSingleColumnView(bool on) {
    if (on == singleColumnView_) return;
    singleColumnView_ = on;
    emit SingleColumnViewOn(on);
}

// Takes both methods from the source's properties first. Then, for each one, the document's value
// replaces the member when fromDocument is set; otherwise the member is written into the document.
// The source object itself is never changed. Without a simulation element or a source, nothing
// happens.
void Configuration::SyncSimulationMethods(QObject* source, bool fromDocument) {
    const QDomElement simulation = document_.documentElement()
                                       .firstChildElement(QStringLiteral("settings"))
                                       .firstChildElement(QStringLiteral("simulation"));
    if (simulation.isNull() || !source) return;
    clockingMethod_ = source->property("clocking").toString();
    signalingMethod_ = source->property("signaling").toString();
    const std::pair<QString, QString*> methods[] = {
        {QStringLiteral("Clocking simulation method"), &clockingMethod_},
        {QStringLiteral("Signaling simulation method"), &signalingMethod_}};
    for (const auto& method : methods) {
        QDomElement column;
        // Looks for the column numbered 1 under a parameter of the wanted name. The search ends at
        // the first such column; a parameter of that name without one does not stop it.
        for (QDomElement param = simulation.firstChildElement(QStringLiteral("param"));
             !param.isNull() && column.isNull();
             param = param.nextSiblingElement(QStringLiteral("param"))) {
            if (param.attribute(QStringLiteral("name")) != method.first) continue;
            for (QDomElement c = param.firstChildElement(QStringLiteral("column")); !c.isNull();
                 c = c.nextSiblingElement(QStringLiteral("column"))) {
                if (c.attribute(QStringLiteral("no")).toInt() == 1) {
                    column = c;
                    break;
                }
            }
        }
        // With no such column the member keeps the value taken from the source.
        if (column.isNull()) continue;
        if (fromDocument)
            *method.second = column.attribute(QStringLiteral("value"));
        else
            column.setAttribute(QStringLiteral("value"), *method.second);
    }
}

void Configuration::SetProjectFilePath(const QString& path) {
    projectFilePath_ = path;
    // No project file (the window has no project): nothing to save to; the folders stay.
    if (path.isEmpty()) {
        if (project_) project_->SetFilePath(path);
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // This changes the current directory of the whole process, so relative paths used anywhere in
    // it now resolve against the project's folder.
    QDir::setCurrent(folder);
    workDirectory_ = folder;
    if (project_) project_->SetFilePath(path);
}

// A read that succeeds but leaves a null document counts as a failure, so callers can rely on
// having content after true. Without a logger of its own the call uses the configuration's.
bool Configuration::ParseProjectFile(const QString& path, QDomDocument& document,
                                     const std::shared_ptr<harlo::Logger>& logger) const {
    int mode = harlo::kReadEncrypted;
    return harlo::ReadEncryptedXmlFile(path, logger ? logger : logger_, document, mode) &&
           !document.isNull();
}

bool Configuration::ConvertLegacyDocument(const QString& path, QDomDocument& document) {
    const QFileInfo info(path);
    QString suffix;
    if (info.suffix() == QLatin1String("xmle"))
        suffix = QStringLiteral("harloe");
    else if (info.suffix() == QLatin1String("xml"))
        suffix = QStringLiteral("harlo");
    if (suffix.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("The file extenstion '%1' doesn't match the file content.\n").arg(path));
        return false;
    }
    // baseName() ends at the first dot, so "amp.v2.xml" and "amp.xml" lead to the same target,
    // amp.harlo.
    const QString target = QStringLiteral("%1/%2.%3").arg(workDirectory_, info.baseName(), suffix);
    // An existing project is replaced only on the user's word; without a question (batch use)
    // the conversion is refused.
    if (QFileInfo::exists(target) && !(overwrite_ && overwrite_(target))) {
        logger_->error()->Write(QStringLiteral("The project '%1' exists already and is not "
                                               "overwritten by the conversion of '%2'.\n")
                                    .arg(QDir::toNativeSeparators(target), path));
        return false;
    }
    // Without a converter the result is -1 and takes the same failure path as a conversion that
    // went wrong.
    const int result = converter_ ? converter_(path, target,
                                               QStringLiteral("Conversion from VELDRA xml to "
                                                              "HARLO input"),
                                               logger_)
                                  : -1;
    if (result != 0) {
        logger_->error()->Write(QStringLiteral("Failed to convert the file '%1'.\n").arg(path));
        return false;
    }
    document = QDomDocument();
    if (!ParseProjectFile(target, document)) {
        logger_->error()->Write(
            QStringLiteral("Failed to parse the converted file '%1'.\n").arg(target));
        return false;
    }
    return true;
}

bool Configuration::ReadInputFile(const QString& path) {
    if (!CheckInputFile(path)) return false;
    AdoptCheckedInputFile();
    return true;
}

// On true the document waits in checked_ for AdoptCheckedInputFile(); on false checked_ stays null
// and the open project is as it was. readLogger serves only the first parse and its failure
// message; later messages go to the configuration's logger.
bool Configuration::CheckInputFile(const QString& path,
                                   const std::shared_ptr<harlo::Logger>& readLogger) {
    // Everything is checked on a document of its own; the open project is replaced only once
    // the new one has passed, so a failed load can never be saved over a good file.
    checked_ = QDomDocument();
    QDomDocument loaded;
    if (!ParseProjectFile(path, loaded, readLogger)) {
        (readLogger ? readLogger : logger_)
            ->error()
            ->Write(QStringLiteral("Failed to parse the file '%1'.\n").arg(path));
        return false;
    }
    if (loaded.documentElement().tagName() == QLatin1String("VELDRA") &&
        !ConvertLegacyDocument(path, loaded))
        return false;
    // The root is fetched only now because a conversion replaces the whole document; an element
    // taken earlier would belong to the old one.
    QDomElement root = loaded.documentElement();
    if (root.tagName() != QLatin1String("HARLO")) return false;
    const bool indexed = UpgradeDataChannelIn(loaded);
    const TopologyFacts facts = CheckTopology(root);
    if (!facts.complete) {
        logger_->error()->Write(
            QStringLiteral("Tx and/or Rx components are missing in corrupted input.\n"));
        return false;
    }

    // A project saved before the PRBS section keeps its pattern: the section is taken from the
    // pattern file it names, and goes into the file at the next save.
    harlo::StorePrbsSectionsFromPatternFiles(loaded, ProjectFolder());
    checked_ = loaded;
    checkedIndexed_ = indexed;
    checkedRepeater_ = facts.repeater;
    return true;
}

// Does nothing unless a check has succeeded since the last adoption. The order matters: the
// document is in place before the snapshot, settings and project are taken from it, and the
// snapshot comes before the parameter upgrade and the normalisation, so it does not contain their
// changes.
void Configuration::AdoptCheckedInputFile() {
    if (checked_.isNull()) return;
    document_ = checked_;
    // Emptying checked_ makes a second call harmless. The nodes live on, since document_ shares
    // them, and the repeater element therefore still points into the current document.
    checked_ = QDomDocument();
    SnapshotDocument(document_);
    indexedDataChannel_ = checkedIndexed_;
    repeater_ = checkedRepeater_;
    checkedRepeater_ = QDomElement();
    QDomElement root = document_.documentElement();
    columnCount_ = root.attribute(QStringLiteral("columns")).toInt();
    ReadSettings(root);
    UpgradeTolvarParameters(root);
    RebuildProject();
    NormalizeDocument();
}

// The models go before the project because they hold its table and its tree accessor; they are
// made again on request. The new project receives the path as it stands now, and a later change
// reaches it through SetProjectFilePath().
void Configuration::RebuildProject() {
    globalModel_.reset();
    splitTableModel_.reset();
    project_.reset();
    project_ = std::make_unique<harlo::HarloProjectXml>(document_, projectFilePath_, logger_);
    // Sent before the connections below, so other listeners hear of the new document while the
    // project, just built from it, is not reset again. Those connections vanish with the project
    // object, so rebuilding does not pile them up.
    emit DataReset(document_);
    connect(this, &Configuration::DataReset, project_.get(), &harlo::HarloProjectXml::onDataReset);
    connect(this, &Configuration::DefaultColumnChanged, project_.get(),
            &harlo::HarloProjectXml::onDefaultColChange);
}

// Changes an existing child of the environment element and never creates one. A missing attribute
// reads as empty, so setting it to an empty value writes nothing and sends no signal.
void Configuration::SetEnvironmentElementAttribute(const QString& element, const QString& attribute,
                                                   const QString& value) {
    QDomElement target = document_.documentElement()
                             .firstChildElement(QStringLiteral("environment"))
                             .firstChildElement(element);
    // As for the element's own attributes: a signal only for a value actually written.
    if (target.isNull() || target.attribute(attribute) == value) return;
    target.setAttribute(attribute, value);
    emit EnvironmentChanged();
}

// The same rule for the environment element itself: no element or an equal value means no write
// and no signal.
void Configuration::SetEnvironmentAttribute(const QString& attribute, const QString& value) {
    QDomElement environment =
        document_.documentElement().firstChildElement(QStringLiteral("environment"));
    if (environment.isNull() || environment.attribute(attribute) == value) return;
    environment.setAttribute(attribute, value);
    emit EnvironmentChanged();
}
