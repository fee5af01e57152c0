#pragma once
// What the dialog-shot programs share: the output folder from the command line and a project
// opened in the configuration, as the window would open it, before a dialog is made over it.
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "link_model/GuiConfiguration.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

namespace harlo {
namespace testing_support {

// The output folder named first on the command line; empty, after the usage line, without one.
inline QString ShotsFolder(int argc, char** argv, const char* usage) {
    if (argc < 2) {
        std::cerr << "usage: " << usage << "\n";
        return QString();
    }
    return QString::fromLocal8Bit(argv[1]);
}

// A temporary folder for the project and its side files, and the logger the dialogs write to.
// Declare it before the dialog: the synced simulation methods hang on it.
class ShotProject {
public:
    QString folder() const { return dir_.path(); }
    std::shared_ptr<StdoutPrefixLogger> logger() const { return logger_; }

    // Saves the project text enciphered as `name` in the folder; its path, or empty on failure.
    QString Write(const QString& name, const QString& text) {
        const QString path = dir_.filePath(name);
        return SaveStringToFileMaybeEncrypted(text, path, logger_, true) ? path : QString();
    }

    // Opens the project for the veldra tool and lays out its topology; the simulation methods
    // are taken from the project first when asked.
    bool Open(const QString& path, bool syncMethods) {
        if (path.isEmpty()) return false;
        Configuration* config = Configuration::instance();
        if (!config->ReadInputFile(path)) return false;
        config->SetProjectFilePath(path);
        config->SetToolScope(QStringLiteral("veldra"));
        if (syncMethods) config->SyncSimulationMethods(&methods_, true);
        GuiConfiguration* gui = GuiConfiguration::instance();
        gui->readTopology(*config->document());
        gui->updateAllComponentVisibility();
        return true;
    }

private:
    QTemporaryDir dir_;
    std::shared_ptr<StdoutPrefixLogger> logger_ = std::make_shared<StdoutPrefixLogger>(3);
    QObject methods_;
};

}  // namespace testing_support
}  // namespace harlo
