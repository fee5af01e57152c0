// `harlo --run_tool veldra` in a project folder that arrived holding programs of its own: a
// `tools/TOVAN.exe` beside the DOVEL engine the project names, and that engine itself. None of
// them runs, with or without --no_default_env; the installation's programs do. A link to the
// installation's launcher runs as the launcher itself, and the runtime folder a project hands
// the launcher follows the launcher's rule.
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "QStringPrinter.h"

namespace harlo {
namespace {

bool WriteScript(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text);
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

class PlantedPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        project_ = dir_.filePath("proj");
        for (const char* folder : {"proj/channels", "proj/tools", "proj/runtime", "site"})
            ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
        for (const char* model : {"channels/package_short.s4p", "channels/package_long.s4p"})
            ASSERT_TRUE(QFile::copy(examples + "/" + model, project_ + "/" + model));
        // What arrived with the project: each leaves a mark when it runs.
        for (const char* planted :
             {"tools/TOVAN.exe", "tools/TOVANRun.exe", "tools/run_dovel_x.sh"})
            ASSERT_TRUE(WriteScript(project_ + "/" + planted,
                                    "#!/bin/sh\necho \"$0\" >> \"" + Marks().toUtf8() + "\"\n"));
        // The installation's engines.
        ASSERT_TRUE(QFile::copy(QStringLiteral(HARLO_CB_STUBS "/dovel_stub.sh"),
                                dir_.filePath("site/run_dovel_1.sh")));
        installed_ = dir_.filePath("site/run_tarsa.py");
        ASSERT_TRUE(WriteScript(installed_, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n"));

        // The example's channel with a physical transmission line, whose table the tool makes.
        QDomDocument project;
        int mode = kReadPlain;
        ASSERT_TRUE(ReadXmlFile(examples + "/channel_builder_link.harlo", quiet_, project, mode));
        QDomElement environment = project.documentElement().firstChildElement("environment");
        environment.setAttribute("veldra", installed_);
        // Relative, as the project arrived: a launcher alone.
        environment.setAttribute("dovel", "tools/run_dovel_x.sh");
        const QDomNodeList components = project.elementsByTagName("Component");
        for (int i = 0; i < components.size(); ++i) {
            QDomElement component = components.at(i).toElement();
            if (component.attribute("type") != "LumpedRLC") continue;
            component.setAttribute("type", "PhysicalTLine");
            component.setAttribute("filename", "");
            component.setAttribute("tline_definition", "line.xml");
        }
        QFile line(project_ + "/line.xml");
        ASSERT_TRUE(line.open(QIODevice::WriteOnly));
        line.write(
            "<PHYSICAL_TLINE><Definition modelname=\"l1\" Orla_output=\"orla\" exepath=\"\"/>"
            "<Stackup><Layer name=\"d1\" height=\"1e-4\"/></Stackup></PHYSICAL_TLINE>");
        line.close();
        projectFile_ = project_ + "/link.harloe";
        ASSERT_TRUE(
            SaveStringToFileMaybeEncrypted(project.toString(1), projectFile_, quiet_, true));
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
    }
    QString Marks() const { return dir_.filePath("marks.log"); }
    void UseSettings(const QString& extra) {
        QFile ini(dir_.filePath("harlo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[engines]\nveldra_scripts_dir=" + dir_.filePath("site") +
                   "\ndovel_scripts_dir=" + dir_.filePath("site") + "\n" + extra)
                      .toUtf8());
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString project_;
    QString projectFile_;
    QString installed_;
    QProcessEnvironment env_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

TEST_F(PlantedPrograms, NothingTheProjectFolderHoldsRuns) {
    const QString tool = QStringLiteral(HARLO_CB_STUBS "/tline_tool_stub.sh");
    const struct {
        const char* what;
        QString settings;
        bool projectEngines;
        QString refusal;
    } cases[] = {
        // No transmission-line tool installed: the one beside the project's DOVEL is not taken.
        {"installed engines", "", false, "Can't find TOVAN"},
        {"project engines", "", true, "Can't find TOVAN"},
        // The installation's tool runs; the project's DOVEL engine does not.
        {"project engines, installed tool",
         "[channel_builder]\ntline_tool=" + tool + "\ntline_runner=" + tool + "\n", true,
         "DOVEL Engine Not Allowed::The DOVEL engine '" + project_ + "/tools/run_dovel_x.sh'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseSettings(c.settings);
        QStringList arguments{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1"};
        if (c.projectEngines) arguments << "--no_default_env";
        // Run in the project's folder, as a user who just unpacked it would.
        const ProgramRun run = RunHarlo(arguments << projectFile_, env_, project_);
        EXPECT_NE(run.exitCode, 0) << (run.out + run.err).toStdString();
        EXPECT_TRUE((run.out + run.err).contains(c.refusal)) << (run.out + run.err).toStdString();
        EXPECT_FALSE(QFile::exists(Marks())) << (run.out + run.err).toStdString();
        EXPECT_FALSE(QFile::exists(installed_ + ".args"));
    }
}

// The installation names its transmission-line tool by bare name; the project's folder, where
// the run starts, holds a program of that name, and PATH begins with ".". Looked up again at
// the start, relative entries included, the name would run the project's program.
TEST_F(PlantedPrograms, ABareToolNameFoundInNoAbsolutePathFolderIsNotStarted) {
    UseSettings("[channel_builder]\ntline_tool=harlo_planted_tool\ntline_runner=harlo_planted_tool\n");
    ASSERT_TRUE(WriteScript(project_ + "/harlo_planted_tool",
                            "#!/bin/sh\necho \"$0\" >> \"" + Marks().toUtf8() + "\"\n"));
    QProcessEnvironment env = env_;
    env.insert("PATH", ".:" + QProcessEnvironment::systemEnvironment().value("PATH"));
    const ProgramRun run = RunHarlo(
        {"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", projectFile_}, env, project_);
    const QString output = run.out + run.err;
    EXPECT_NE(run.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("The program 'harlo_planted_tool' was not found in the absolute "
                                "folders of PATH ("))
        << output.toStdString();
    EXPECT_FALSE(QFile::exists(Marks())) << output.toStdString();
}

// A small link that passes the pre-run checks headless; its `veldra` setting is filled in.
QString SmallLink(const QString& veldra) {
    return QStringLiteral(
               "<HARLO columns=\"1\" rows=\"1\">"
               "<environment veldra=\"%1\" veldra_workdir=\"work\"/>"
               "<settings><simulation tool_scope=\"veldra\">"
               "<param name=\"Steps per UI\" gui_index=\"19\"><column no=\"1\" value=\"32\"/>"
               "</param><param name=\"Impulse response step size\" gui_index=\"18\"><column "
               "no=\"1\" value=\"1e-12\"/></param><param name=\"RX equalisation\" "
               "gui_index=\"140\"><column no=\"1\" value=\"analytical\"/></param></simulation>"
               "</settings><topology name=\"link\"><component name=\"TX\" type=\"TX\" "
               "previous=\"-1\" next=\"RX\" xloc=\"40\" yloc=\"80\" tool_scope=\"veldra\" "
               "user_profile=\"2\"/><component name=\"RX\" type=\"RX\" previous=\"TX\" "
               "next=\"-1\" xloc=\"200\" yloc=\"80\" tool_scope=\"veldra\" "
               "user_profile=\"2\"/></topology><variables><var_list count=\"1\" "
               "value1=\"length\"/><row value1=\"50\"/></variables></HARLO>")
        .arg(veldra.toHtmlEscaped());
}

// The installation's launcher runs a tool from its own folder, as real launchers do; the
// project folder holds a link to the launcher and a tool of the same name.
class ProjectFolderLinks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        for (const char* folder : {"site", "runtime", "proj/evil"})
            ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
        launcher_ = dir_.filePath("site/run_tarsa.py");
        ASSERT_TRUE(WriteScript(launcher_,
                                "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                                "exec \"$(dirname \"$0\")/engine_tool.sh\"\n"));
        for (const char* tool : {"site/engine_tool.sh", "proj/engine_tool.sh"})
            ASSERT_TRUE(WriteScript(dir_.filePath(tool),
                                    "#!/bin/sh\necho \"$0\" >> \"" + Marks().toUtf8() + "\"\n"));
        ASSERT_TRUE(QFile::link(launcher_, dir_.filePath("proj/engine.py")));
        projectFile_ = dir_.filePath("proj/link.harloe");
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
    }
    void Settings(const QString& extra) {
        QFile ini(dir_.filePath("harlo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            ("[engines]\nveldra_scripts_dir=" + dir_.filePath("site") + "\n" + extra).toUtf8());
    }
    // Runs in the project's folder unless told another.
    ProgramRun RunWith(const QString& veldra, const QString& folder = QString()) {
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(SmallLink(veldra), projectFile_, quiet_, true));
        QFile::remove(Marks());
        QFile::remove(launcher_ + ".args");
        return RunHarlo({"--run_tool", "veldra", "--no_default_env", "--cols", "1:1", "--splits",
                         "1:1", projectFile_},
                        env_, folder.isEmpty() ? dir_.filePath("proj") : folder);
    }
    QString Marks() const { return dir_.filePath("marks.log"); }
    QStringList Lines(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString launcher_;
    QString projectFile_;
    QProcessEnvironment env_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

// The link passes the trust check as the installation's launcher, and the launcher is what
// starts: its own folder is the installation's, so the tool planted beside the link never runs.
TEST_F(ProjectFolderLinks, ALinkToTheInstalledLauncherRunsTheLauncherItself) {
    Settings("");
    const ProgramRun run = RunWith("engine.py");
    const QString output = run.out + run.err;
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    EXPECT_EQ(Lines(Marks()),
              QStringList{QFileInfo(dir_.filePath("site/engine_tool.sh")).canonicalFilePath()})
        << output.toStdString();
    EXPECT_TRUE(QFile::exists(launcher_ + ".args"));
}

// The runtime folder is the second word of the setting: the installation's, or one the
// installation lets projects name; runs of blanks separate the words as everywhere.
TEST_F(ProjectFolderLinks, AProjectsRuntimeFolderRunsOnlyWhereTheInstallationSaysSo) {
    const QString evil = dir_.filePath("proj/evil");
    const QString runtime = dir_.filePath("runtime");
    const struct {
        const char* what;
        QString settings;
        QString veldra;
        QString handed;  // the runtime folder the launcher got; empty: refused
    } cases[] = {
        {"project folder, nothing allows it", "", launcher_ + " " + evil, ""},
        {"installation's runtime elsewhere", "host_runtime_dir=" + runtime + "\n",
         launcher_ + " " + evil, ""},
        {"project folder, project engines allowed", "allow_project_engines=true\n",
         launcher_ + " " + evil, evil},
        {"the installation's runtime folder", "host_runtime_dir=" + runtime + "\n",
         launcher_ + "  \t" + runtime + " ", runtime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.settings);
        const ProgramRun run = RunWith(c.veldra);
        const QString output = run.out + run.err;
        if (c.handed.isEmpty()) {
            EXPECT_NE(run.exitCode, 0) << output.toStdString();
            EXPECT_TRUE(output.contains("The runtime folder '" + evil +
                                        "' that the project's veldra setting hands to the engine "
                                        "is not the installation's (engines/host_runtime_dir)"))
                << output.toStdString();
            EXPECT_FALSE(QFile::exists(launcher_ + ".args"));
        } else {
            EXPECT_EQ(run.exitCode, 0) << output.toStdString();
            EXPECT_EQ(Lines(launcher_ + ".args").value(0), QFileInfo(c.handed).canonicalFilePath());
        }
    }
}

// A relative setting is the project folder's wherever the run starts: a name with a blank that
// is a file there is a launcher alone, not a launcher and a runtime folder.
TEST_F(ProjectFolderLinks, ASettingNamingAFileOfTheProjectFolderIsThatFileFromAnyFolder) {
    Settings("");
    ASSERT_TRUE(QFile::link(launcher_, dir_.filePath("proj/my engine.py")));
    const ProgramRun run = RunWith("my engine.py", dir_.path());
    const QString output = run.out + run.err;
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(QFile::exists(launcher_ + ".args")) << output.toStdString();
}

// Beside itself the workbench would count as the installation's, and started as the engine it
// would open a second workbench that never ends the run.
TEST_F(ProjectFolderLinks, ALinkToTheWorkbenchIsRefusedAsNoEngine) {
    Settings("");
    const QString link = dir_.filePath("proj/harlo");
    ASSERT_TRUE(QFile::link(QStringLiteral(HARLO_PROGRAM), link));
    const ProgramRun run = RunWith("harlo");
    const QString output = run.out + run.err;
    EXPECT_EQ(run.exitCode, kExitMinusOne) << output.toStdString();
    EXPECT_TRUE(output.contains("The Veldra engine named by the project, '" + link +
                                "' is this workbench itself (" +
                                QFileInfo(HARLO_PROGRAM).canonicalFilePath() +
                                "), not an engine: name the engine's launch script"))
        << output.toStdString();
}

// The installation's launcher and runtime folder and one word more: the setting is unreadable,
// which is what the refusal says.
TEST_F(ProjectFolderLinks, AThreeWordSettingIsRefusedForItsWords) {
    const QString runtime = dir_.filePath("runtime");
    Settings("host_runtime_dir=" + runtime + "\n");
    const QString setting = launcher_ + " " + runtime + " extra";
    const ProgramRun run = RunWith(setting);
    const QString output = run.out + run.err;
    EXPECT_EQ(run.exitCode, kExitMinusOne) << output.toStdString();
    EXPECT_TRUE(output.contains("The project's veldra setting '" + setting +
                                "' has too many words: it names the engine's launch script "
                                "alone, or the script and, after a blank, its runtime folder."))
        << output.toStdString();
    EXPECT_FALSE(output.contains("not allowed by the installation")) << output.toStdString();
    EXPECT_FALSE(QFile::exists(launcher_ + ".args"));
}

}  // namespace
}  // namespace harlo
