/*
 * Creates, opens, converts and saves channels, which live as a DOVEL element inside the project
 * document. A new channel is built from the template and an opened one is imported from its file;
 * either replaces the scene's element, has its options refreshed and is then drawn by
 * loadFromDocument. Inputs in other formats pass through one or two external converters, whose
 * finish handlers lead back to OpenFile. The current file name is shared by these steps: it
 * decides whether the user is asked about saving and where onSave writes.
 */
#include "channel_builder/window/ChannelBuilderFiles.h"

#include "channel_builder/ChannelFiles.h"
#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/LocalTools.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelBuilderForm.h"
#include "channel_builder/window/ChannelTemplate.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "engine_runs/ConverterLaunch.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "widgets/CriticalMessagePresenter.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace cb_window {

// True only if the document was read. A message box appears just for a file that is not a channel;
// for other failures this function shows nothing and returns false.
bool ReadChannelBuilderFile(const QString& path, QDomDocument& document,
                            const std::shared_ptr<harlo::Logger>& logger,
                            harlo::CriticalMessagePresenter* presenter) {
    const cb_data::ChannelFileRead read = cb_data::ReadChannelFile(path, document, logger);
    if (read == cb_data::ChannelFileRead::NotChannel)
        presenter->ShowCritical(nullptr, QString::fromLatin1(cb_data::kNotChannelTitle),
                                QString::fromLatin1(cb_data::kNotChannelText));
    return read == cb_data::ChannelFileRead::Read;
}

}  // namespace cb_window

namespace {

QString ProjectFolder() {
    return QFileInfo(Configuration::instance()->projectFilePath()).absolutePath();
}

// The suffix is the text after the last dot and the comparison is case-sensitive: "a.b.xmle"
// counts as enciphered, "a.XMLE" does not.
bool IsEnciphered(const QString& fileName) {
    return QFileInfo(fileName).suffix() == QLatin1String("xmle");
}

}  // namespace

// Carries out the save itself before returning the button, so callers need only stop at Cancel.
// Without a current file the Save As dialog supplies the name.
QMessageBox::StandardButton ChannelBuilder::askSaveChanges() {
    const QMessageBox::StandardButton pressed = prompts_->AskSaveChanges();
    if (pressed == QMessageBox::Save) {
        if (!currentFile_.isEmpty())
            onSave();
        else
            onSaveAs();
    }
    return pressed;
}

// Returns a handle into the live project document, so a change made through it changes the
// project. The first component with the name wins, and a null element means that none matched.
QDomElement ChannelBuilder::projectComponentByName() const {
    const QDomElement topology =
        configuration_->document()->documentElement().firstChildElement(QStringLiteral("topology"));
    for (const QDomElement& component :
         cb_data::ElementsBelow(topology, QStringLiteral("component")))
        if (component.attribute(QStringLiteral("name")) == name_) return component;
    return {};
}

// Swaps the channel in a fixed order: detach the old element, build the new one from the template,
// fill in the options, draw it and attach it. The chosen file is not written here; that waits for
// a save.
void ChannelBuilder::onFileNew() {
    if (!currentFile_.isEmpty() && askSaveChanges() == QMessageBox::Cancel) return;
    FileDialog dialog(this, tr("Specify a filename"), ProjectFolder(), tr("DOVEL file (*.xml)"));
    QString name = dialog.getOpenFileName(QString(), QString(), QString(), nullptr,
                                          QFileDialog::Options(), true);
    if (name.isEmpty()) return;
    name = cb_window::WithSuffix(name, QStringLiteral("xml"));
    QFile existing(name);
    // A read-only file gets write permission for its owner now, so that a later save can replace
    // its contents.
    if (existing.exists()) existing.setPermissions(existing.permissions() | QFile::WriteOwner);
    setCurrentFile(name);
    portCount_ = 0;
    if (!scene_) return;
    scene_->clearScene();
    QDomNode component = scene_->projectComponentElement();
    // Detached before the template is loaded; otherwise the project component would hold the old
    // channel beside the new one.
    if (!component.isNull() && component.removeChild(scene_->dovelElement()).isNull())
        logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));
    createDocumentFromTemplate();
    if (!updateOptionsFromProject())
        logger_->error()->Write(QStringLiteral("Failed to update options.\n"));
    reloadOptionsTree();
    scene_->loadFromDocument();
    component = scene_->projectComponentElement();
    // Appending a node that already has a parent moves it and makes no copy, so the element
    // attached by createDocumentFromTemplate does not appear twice.
    if (!component.isNull() && component.appendChild(scene_->dovelElement()).isNull())
        logger_->warning()->Write(QStringLiteral("Failed to appendChild\n"));
    setWindowTitle(QStringLiteral("ChannelBuilder: ") + currentFile_);
}

void ChannelBuilder::createDocumentFromTemplate() {
    QDomElement component = projectComponentByName();
    QDomDocument* document = configuration_->document();
    QDomElement dovel =
        component.isNull()
            ? QDomElement()
            : component.appendChild(document->createElement(QStringLiteral("DOVEL"))).toElement();
    // Null in two cases: no project component carries name_, or the new element could not be
    // appended.
    if (dovel.isNull()) {
        logger_->error()->Write(QStringLiteral("Failed to createElement(\"DOVEL\")\n"));
        return;
    }
    if (scene_) scene_->setDovelElement(dovel);
    QDomDocument templateDocument;
    if (!cb_window::ReadChannelTemplate(templateDocument, logger_)) {
        // With no current file onSave writes nothing, so the channel left without template content
        // cannot overwrite the file just chosen.
        setCurrentFile(QString());
        logger_->fatal()->Write(QStringLiteral(
            "Failed to load Channel builder template file. Reinstall the application.\n"));
        return;
    }
    // A node belongs to the document that made it, so the template's content is imported as a deep
    // copy before it is appended. The template document itself ends with this method.
    if (dovel.appendChild(document->importNode(templateDocument.documentElement(), true)).isNull())
        logger_->warning()->Write(QStringLiteral("Failed to appendChild\n"));
    // Each row ties a project parameter, found by index and component, to the option with the
    // row's label. The project's default-column value replaces the one from the template.
    for (const cb_window::OptionParamRow& row : cb_window::OptionParamTable()) {
        const QDomNode param =
            configuration_->FindParamNode(row.guiIndex, cb_window::RowComponent(row, name_));
        const QString value = harlo::TreeDataAccessorLegacyDom::ReadNodeColumnValue(
            param, configuration_->defaultColumn(), false);
        cb_window::SetOptionValue(dovel, QString::fromLatin1(row.label), value);
    }
}

void ChannelBuilder::onFileOpen() {
    QString start = ProjectFolder();
    if (!currentFile_.isEmpty()) {
        if (askSaveChanges() == QMessageBox::Cancel) return;
        start = QFileInfo(currentFile_).absolutePath();
    }
    FileDialog dialog(this, tr("Open Channel Builder Input"), start,
                      tr("DOVEL XML (*.xml);;DOVEL (*.dovel)"));
    const QString path = dialog.getOpenFileName(QString(), QString(), QString(), nullptr,
                                                QFileDialog::Options(), false);
    if (path.isEmpty()) return;
    // The detected kind decides, not the filter picked in the dialog. Channels open directly,
    // engine inputs and DOVEL files need one conversion, and projects need two, the second started
    // when the first has ended well.
    switch (harlo::DetectInputFileKind(path)) {
        case harlo::kPlainChannel:
        case harlo::kEncryptedChannel:
            OpenFile(path);
            // Must follow OpenFile, which clears the current file. The conversion paths do not set
            // it again, so a converted channel has no file of its own until Save As gives it one.
            setCurrentFile(path);
            return;
        case harlo::kPlainProject:
        case harlo::kEncryptedProject: {
            // The ending is added to the full name, so "a.xml" gives "a.xmlveldra_xml" beside the
            // input.
            const QString veldra = path + QStringLiteral("veldra_xml");
            harlo::ExternalProcess* process = harlo::startProjectConverter(
                path, veldra, {QStringLiteral("-b")}, tr("Conversion from HARLO to VELDRA xml"),
                logger_, configuration_->workDirectory());
            if (!process) return;
            // Runs later from the event loop, when the locals are gone, hence the captures by
            // value. Passing the window as context drops the connection if the window is destroyed
            // first.
            connect(process, &harlo::ExternalProcess::finished, this,
                    [this, path, veldra](int code, QProcess::ExitStatus status) {
                        // Both tests are needed, because the exit code means something only after
                        // a normal exit.
                        if (code == 0 && status == QProcess::NormalExit)
                            startConversion(veldra, path, false);
                        else
                            reportUnsupportedInput(path);
                    });
            return;
        }
        case harlo::kPlainEngineInput:
        case harlo::kEncryptedEngineInput:
            startConversion(path, path, false);
            return;
        case harlo::kDovelSuffix:
            startConversion(path, path, true);
            return;
        default:
            reportUnsupportedInput(path);
    }
}

// `input` is what the converter reads and `chosen` is what the user picked. They differ in the
// second stage of a project, where `input` is the intermediate file; the output name and the error
// message still follow the user's file. The flag changes only the title in the log.
void ChannelBuilder::startConversion(const QString& input, const QString& chosen,
                                     bool nativeEngineFile) {
    const QString output = chosen + QStringLiteral("dovel_xml");
    const QString title = nativeEngineFile ? tr("Conversion from DOVEL to DOVEL xml")
                                           : tr("Conversion from VELDRA to DOVEL xml");
    const QString entry = configuration_->environmentAttribute(QStringLiteral("dovel"));
    // Refused: the user has been told why.
    if (!dovelProgramAllowed(entry)) return;
    auto* process = new harlo::ExternalProcess(nullptr);
    process->setLogger(logger_);
    process->setExpectedExitCode(0);
    process->setWorkingDirectory(configuration_->workDirectory());
    // The runtime folder of the entry goes first, as in every run of the engine.
    const cb_data::DovelCommand dovel =
        cb_data::DovelLaunch(entry, QFileInfo(configuration_->projectFilePath()).absolutePath());
    process->setProgram(dovel.program);
    process->setArguments(dovel.leadingArguments +
                          QStringList{QStringLiteral("-xml"), input, output, QStringLiteral("1")});
    connect(process, &harlo::ExternalProcess::finished, this,
            [this, chosen, output](int code, QProcess::ExitStatus status) {
                if (code == 0 && status == QProcess::NormalExit)
                    OpenFile(output);
                else
                    reportUnsupportedInput(chosen);
            });
    logger_->info()->Write(QStringLiteral("******** %1 started *************\n").arg(title));
    // A process that does not start reports it itself and ends without `finished`.
    if (!process->Start()) process->deleteLater();
}

void ChannelBuilder::reportUnsupportedInput(const QString& path) {
    logger_->fatal()->Write(
        QStringLiteral("Channel Builder File Open:: unsupported format of the input file %1.")
            .arg(path));
}

// The file is read before the scene is touched, so one that cannot be read leaves the drawn
// channel in place.
void ChannelBuilder::OpenFile(QString fName) {
    setCurrentFile(QString());
    if (!scene_) return;
    QDomDocument file;
    if (!cb_window::ReadChannelBuilderFile(fName, file, logger_, prompts_)) return;
    QDomNode component = scene_->projectComponentElement();
    if (component.removeChild(scene_->dovelElement()).isNull())
        logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));
    // The scene lets go of the detached element before it is cleared, so it does not go on working
    // with a channel that has left the project.
    scene_->setDovelElement(QDomNode());
    scene_->clearScene();
    setWindowTitle(QStringLiteral("ChannelBuilder: ") + fName);
    const QDomNode copy = configuration_->document()->importNode(file.documentElement(), true);
    // QDom nodes are shared handles, so the scene and the project component refer to the same
    // element, and a change made through the scene reaches the project document without copying
    // back.
    scene_->setDovelElement(copy);
    if (component.appendChild(copy).isNull())
        logger_->warning()->Write(QStringLiteral("Failed to appendChild\n"));
    refreshOptionsFromTemplate();
    reloadOptionsTree();
    copyOptionsToProject();
    // Comes after the file's options are in place, so the folders configured on this machine
    // replace those stored in the file. Drawing waits until the options are settled.
    updateEnvironmentOptions();
    scene_->loadFromDocument();
    scene_->adjustCells(100);
    emit channelSynthFinishedSuccessfully();
}

void ChannelBuilder::onSave() {
    // Project values go into the channel's options before the text is built. If that fails, it is
    // logged and the file is still written with the options as they stand.
    if (!updateOptionsFromProject())
        logger_->fatal()->Write(QStringLiteral("Failed to update CB options.\n"));
    if (!currentFile_.isEmpty()) save(currentFile_);
}

void ChannelBuilder::onSaveAs() {
    FileDialog dialog(this, tr("Save File As"), ProjectFolder(), tr("DOVEL file (*.xml)"));
    QString name = dialog.getSaveFileName(QString(), QString(), QString());
    // Cancelling leaves the title and the current file alone. A chosen name becomes the target of
    // later onSave calls.
    if (name.isEmpty()) return;
    name = cb_window::WithSuffix(name, QStringLiteral("xml"));
    save(name);
    setWindowTitle(QStringLiteral("ChannelBuilder: ") + name);
    setCurrentFile(name);
}

void ChannelBuilder::save(QString filename) {
    if (filename.isEmpty()) return;
    QString text;
    // The whole text is built before the file is opened, so a failed build leaves an existing file
    // unchanged.
    if (!cb_window::BuildChannelFileText(dovelElement(), &text)) {
        logger_->error()->Write(QStringLiteral("Failed to createElement(\"DOVEL\")\n"));
        return;
    }
    // The file name picks the form: "x.xmle" is written enciphered, "x.xml" plain.
    harlo::SaveStringToFileMaybeEncrypted(text, filename, logger_, IsEnciphered(filename));
}

// Copies the configured folders into the channel's options. "Working Directory" comes from the
// environment attributes, the other three rows from the Linux Tolvar attributes, so a new row
// takes the second source unless the test below is extended.
void ChannelBuilder::updateEnvironmentOptions() {
    static const QList<QPair<QString, QString>> rows{
        {QStringLiteral("Working Directory"), QStringLiteral("veldra_workdir")},
        {QStringLiteral("Linux Work Directory"), QStringLiteral("linux_work_directory")},
        {QStringLiteral("Windows Mapped Work Directory"),
         QStringLiteral("windows_mapped_work_directory")},
        {QStringLiteral("Windows Mapped Result Directory"),
         QStringLiteral("windows_mapped_results_path")},
    };
    for (const auto& row : rows) {
        const QString value = row.first == QLatin1String("Working Directory")
                                  ? configuration_->environmentAttribute(row.second)
                                  : configuration_->linuxTolvarAttribute(row.second);
        // Windows paths come with backslashes whatever the host.
        QString slashed = value;
        // Turns "D:\work" into "D:/work". QDir::fromNativeSeparators would not do, because it
        // leaves backslashes alone on Linux.
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        setOptionValue(slashed, row.first);
    }
    // The loop changes only the document, so the tree has to be reloaded to show the new values.
    reloadOptionsTree();
}

bool ChannelBuilder::setOptionValue(const QString& value, const QString& label) {
    return cb_window::SetOptionValue(dovelElement(), label, value);
}

// Unlike onSaveAs this leaves the title and the current file alone, so a later onSave still goes
// to the channel's own file.
void ChannelBuilder::onExport_to() {
    FileDialog dialog(this, tr("Export to"), ProjectFolder(), tr("SUB DOVEL Files (*.subxml)"));
    QString name = dialog.getSaveFileName(QString(), QString(), QString());
    if (name.isEmpty()) return;
    SaveSubDovel(cb_window::WithSuffix(name, QStringLiteral("subxml")));
}

// The export is assembled in a separate document and written with an indent of 1. A ".subxml" name
// gives plain text; only a name ending in ".xmle" would be enciphered.
void ChannelBuilder::SaveSubDovel(QString filename) {
    if (filename.isEmpty()) return;
    QDomDocument document;
    cb_window::BuildSubChannelDocument(dovelElement(), document, logger_);
    harlo::SaveStringToFileMaybeEncrypted(document.toString(1), filename, logger_,
                                          IsEnciphered(filename));
}
