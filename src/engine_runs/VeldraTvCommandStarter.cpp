/*
 * Prepares a Veldra command for a farm run before the base starter takes over. Setting the record
 * keeps a copy of its command; updating then resolves the run's folders, and points the record's
 * command at the farm program and at the input inside the results folder. The record must
 * therefore be set before the update.
 */
#include "engine_runs/VeldraTvCommandStarter.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "framework/Configuration.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace veldra {

void VeldraTvCommandStarter::SetCommandParamsAndSplit(
    const std::shared_ptr<harlo::CommandParamsAndSplit>& record) {
    TvCommandStarter::SetCommandParamsAndSplit(record);
    if (!record) return;
    // A null record or another kind of command leaves the earlier copy in place.
    if (auto* veldra = dynamic_cast<VeldraCommand*>(record->command.get())) command_ = *veldra;
}

bool VeldraTvCommandStarter::Update() {
    HandLoggerToReceivers();
    if (!record_) return false;
    if (props_) {
        // The folders of this run: split variables take the values of the run's first split.
        // The panel puts the texts as written back before every save.
        Configuration* config = Configuration::instance();
        // A start below 1 counts as split 1.
        const int split = std::max(1, record_->splitStart.value);
        for (harlo::TvProps::Index index : {harlo::TvProps::ResultsPath, harlo::TvProps::LogFileDir})
            (*props_)[index] = config->ResolvePathForRun(
                config->SubstituteSplit((*props_)[index].toString(), split));
    }
    auto* veldra = dynamic_cast<VeldraCommand*>(record_->command.get());
    if (!veldra) return TvCommandStarter::Update();
    // Read after the loop above, so that the input path is built on the resolved folder.
    const QString results = props_ ? (*props_)[harlo::TvProps::ResultsPath].toString() : QString();
    veldra->SetCommand(props_ ? (*props_)[harlo::TvProps::RemoteVeldraCommand].toString() : QString());
    // Only the file name is kept from the copied command: /tmp/x/net.xmle with results in /farm/r1
    // becomes /farm/r1/net.xmle.
    veldra->SetInputFile(
        QDir(results).filePath(QFileInfo(command_.InputFile()).fileName()));
    if (!file_system) {
        logger_->error()->Write(
            QStringLiteral("VeldraTvCommandStarter::Update: file_system member was not set.\n"));
        return false;
    }
    return TvCommandStarter::Update();
}

}  // namespace veldra
