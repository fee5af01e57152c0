/*
 * Runs the save on the one document that the configuration holds, so the steps depend on their
 * order. What `prepare` and the callbacks write has to be in place before the snapshot, and
 * NormalizeDocument has to follow UpdateInherentFlags. The early returns all come before
 * UpdateInherentFlags, so a stopped save has no file form to turn back.
 */
#include "mainwindow/ProjectSave.h"

#include "framework/Configuration.h"
#include "framework/HarloProjectXml.h"

bool saveProject(const std::vector<ProjectDumpCallback>& dumpCallbacks,
                 const std::shared_ptr<harlo::Logger>& logger,
                 const std::function<void()>& prepare) {
    Configuration* configuration = Configuration::instance();
    if (configuration->document()->isNull()) {
        logger->warning()->Write(QStringLiteral("Save File::No content to save\n"));
        return false;
    }
    if (prepare) prepare();
    // Copies of a QDomDocument share their nodes, so a callback that gets this handle by value
    // still edits the configuration's document. Sections written before a failing callback stay in
    // it.
    QDomDocument document = *configuration->document();
    for (const ProjectDumpCallback& dump : dumpCallbacks) {
        if (!dump(document)) {
            logger->fatal()->Write(QStringLiteral("Some problems with saving...\n"));
            return false;
        }
    }
    configuration->SnapshotDocument(document);
    const QString path = configuration->projectFilePath();
    if (path.isEmpty()) return false;
    if (configuration->document()->isNull()) {
        logger->warning()->Write(QStringLiteral("Save File::No content to save\n"));
        return false;
    }
    configuration->UpdateInherentFlags();
    harlo::HarloProjectXml* project = configuration->project();
    bool saved = false;
    if (project)
        saved = !project->SaveEncryptedCopy(path).isEmpty();
    else
        logger->fatal()->Write(QStringLiteral("This project can't be savced to file\n"));
    // Back to the edit form whether or not the write worked: the user keeps their own values.
    configuration->NormalizeDocument();
    return saved;
}
