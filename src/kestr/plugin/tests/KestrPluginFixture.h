// A window stand-in for the KESTR plug-in: project file on disk, dump and populate hooks, a
// captured logger, and stand-in programs written as shell scripts.
#pragma once

#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "kestr/plugin/KestrEngineLaunch.h"
#include "kestr/plugin/KestrPlugin.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/tests/support/KestrFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

namespace kestr_test {

// Plays the host window for the plug-in: saveProject passes the held project text through the dump
// hooks and writes it to disk, and Load passes new text through the populate hooks.
class FakeFramework : public QObject, public harlo::HarloPluggableFramework {
public:
    QString projectFilePath() override { return project; }
    bool saveProject() override {
        ++saves;
        QDomDocument document;
        if (!document.setContent(text)) return false;
        // The first hook that fails ends the save, leaving both the held text and the file on disk
        // as they were.
        for (auto& dump : dumps)
            if (!dump(document)) return false;
        // Tested after the hooks, so a forced failure still runs them but changes neither text nor
        // file.
        if (failSave) return false;
        text = document.toString();
        return harlo::SaveStringToFileMaybeEncrypted(text, project, log, true);
    }
    void addDumpCallback(ProjectCallback callback) override { dumps.push_back(callback); }
    void addPopulateCallback(ProjectCallback callback) override { populates.push_back(callback); }
    void addStateCallback(ProjectCallback callback) override { states.push_back(callback); }
    std::shared_ptr<harlo::Logger> logger() override { return log; }

    // What the window does after reading a project: every populate hook in turn.
    bool Load(const QString& xml) {
        // The text is kept even if a hook then fails, so the next save starts from the project
        // just loaded.
        text = xml;
        QDomDocument document;
        EXPECT_TRUE(document.setContent(xml)) << xml;
        bool ok = true;
        // The hook stands left of && so that it runs even after an earlier one failed; swapped,
        // the first failure would skip the rest.
        for (auto& populate : populates) ok = populate(document) && ok;
        return ok;
    }

    QString project;
    QString text = QStringLiteral("<HARLO/>");
    bool failSave = false;
    int saves = 0;
    std::vector<ProjectCallback> dumps;
    std::vector<ProjectCallback> populates;
    // Nothing in this class runs the state hooks; tests call them directly.
    std::vector<ProjectCallback> states;
    QStringList lines;
    // The logger appends to lines through a pointer, so it must not be used once this object is
    // gone.
    std::shared_ptr<harlo::Logger> log = std::make_shared<harlo::StringListPrefixLogger>(4, &lines);
};

class PluginFixture : public KestrFixture {
public:
    PluginFixture() {
        // Only the folder is created; the project file appears with the first save.
        framework_.project = dir_.filePath("proj/p.v1.harloe");
        QDir().mkpath(dir_.filePath("proj"));
        // attach makes the framework object its parent, which then deletes it.
        plugin_ = new kestr::KestrPlugin;
        plugin_->attach(&framework_);
        page_ = std::make_unique<QWidget>();
        plugin_->setParentWidget(page_.get());
        // G0 and G1 below use the same two signals in swapped order, and B2 has a single group, so
        // bus and group picks give different cases.
        WriteFile("proj/a.csv", "time,Vout,Vin\n0,0,0\n1e-12,0.1,0.1\n2e-12,0.2,0.2\n");
        WriteFile("proj/board.xml",
                  "<tech><bus><name>B1</name>"
                  "<grp><name>G0</name><cfg>ISI a.csv Vout a.csv Vin</cfg></grp>"
                  "<grp><name>G1</name><cfg>ISI a.csv Vin a.csv Vout</cfg></grp></bus>"
                  "<bus><name>B2</name><grp><name>H0</name><cfg>ISI a.csv Vin</cfg></grp></bus>"
                  "</tech>");
        cfg_ = WriteFile("proj/case.cfg",
                         "PLATFORM_FILE board.xml\nBUS_SELECTED 1 B1\nGROUP_SELECTED 1 G0\n");
    }
    ~PluginFixture() override {
        // The page goes first, while the plug-in still exists; the two program settings are global
        // and would otherwise leak into the next test.
        page_.reset();
        kestr::setKestrDefaultProgram({});
        kestr::setKestrSplitRunProgram(QString());
    }

    // Public: the run cases write files through the fixture they are handed.
    using KestrFixture::WriteFile;
    QString WriteScript(const QString& relative, const QByteArray& body) {
        const QString path = WriteFile(relative, "#!/bin/sh\n" + body);
        // Keeps owner write, so a test can rewrite the script under the same name.
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
        return path;
    }
    QString ReadFile(const QString& path) const {
        QFile file(path);
        // A file that cannot be opened reads as empty text.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    kestr::KestrSettingsPanel* Panel() const {
        // Null when the current widget is not a settings panel. Fetch it again after each load,
        // since a load replaces the panel.
        return qobject_cast<kestr::KestrSettingsPanel*>(plugin_->widget());
    }
    // Loads the case file into a fresh panel and checks it is installed.
    kestr::KestrSettingsPanel* LoadCase() {
        // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(plugin_->loadConfigFile(cfg_));
        return Panel();
    }

    FakeFramework framework_;
    kestr::KestrPlugin* plugin_;  // owned by the framework object
    std::unique_ptr<QWidget> page_;
    QString cfg_;
};

}  // namespace kestr_test
