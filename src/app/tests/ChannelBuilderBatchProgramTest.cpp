// `harlo --run_tool veldra` on the shipped channel-builder example, with stand-in engines: the
// channel of every split is synthesised, saved into the project, then the engine runs.
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "QStringPrinter.h"

namespace harlo {
namespace {

QStringList Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool WriteText(const QString& path, const QString& text, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QTextStream(&file) << text;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

class ChannelBuilderBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("channels")));
        for (const char* model : {"channels/package_short.s4p", "channels/package_long.s4p"})
            ASSERT_TRUE(QFile::copy(examples + "/" + model, dir_.filePath(model)));

        // The engines of this installation go into the example's environment.
        engine_ = dir_.filePath("veldra_engine.py");
        ASSERT_TRUE(WriteText(engine_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n", true));
        QDomDocument project;
        int mode = kReadPlain;
        ASSERT_TRUE(ReadXmlFile(examples + "/channel_builder_link.harlo", quiet_, project, mode));
        QDomElement environment = project.documentElement().firstChildElement("environment");
        environment.setAttribute("veldra", engine_);
        environment.setAttribute("dovel",
                                 QStringLiteral(HARLO_CB_STUBS "/dovel_stub.sh ") + dir_.path());
        projectFile_ = dir_.filePath("channel_builder_link.harloe");
        ASSERT_TRUE(
            SaveStringToFileMaybeEncrypted(project.toString(1), projectFile_, quiet_, true));

        const QString tool = QStringLiteral(HARLO_CB_STUBS "/tline_tool_stub.sh");
        // The engines named by the example's environment are trusted by this installation.
        ASSERT_TRUE(WriteText(dir_.filePath("harlo.ini"),
                              "[channel_builder]\ntline_tool=" + tool + "\ntline_runner=" + tool +
                                  "\n[engines]\nallow_project_engines=true\n"));
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
        env_.insert("DOVEL_RECORD", dir_.filePath("dovel.log"));
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString engine_;
    QString projectFile_;
    QProcessEnvironment env_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

TEST_F(ChannelBuilderBatch, SynthesisesEverySplitThenRunsTheEngine) {
    const ProgramRun run = RunHarlo({"--run_tool", "veldra", "--no_default_env", "--cols", "1:1",
                                     "--splits", "1:2", projectFile_},
                                    env_);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    // One engine run per split: the two splits use different package models.
    const QStringList synthesised = Lines(dir_.filePath("dovel.log"));
    ASSERT_EQ(synthesised.size(), 2);
    EXPECT_TRUE(
        synthesised[0].startsWith(dir_.filePath("results/DATA_CHANNEL/cb_split_1__dovel.xml|")));
    EXPECT_TRUE(synthesised[1].endsWith("/cb_split_2__output|xml"));
    const QStringList arguments = Lines(engine_ + ".args");
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_TRUE(arguments[0].startsWith(dir_.filePath("veldraxml_channel_builder_link_run_")))
        << arguments[0].toStdString();
    EXPECT_EQ(arguments.mid(1), (QStringList{"1:1", "1:2"}));

    // The project the engine input was made from points each split at its own channel.
    HarloProjectXml saved(projectFile_, quiet_);
    SplitVariablesTable* table = saved.splitVariablesTable();
    for (int split : {1, 2}) {
        const QString step = table->Get("_stepResponse", split);
        EXPECT_TRUE(QFileInfo(step).isFile()) << step.toStdString();
        EXPECT_TRUE(step.endsWith(QStringLiteral("/cb_split_%1__output.csv").arg(split)));
        EXPECT_TRUE(QFileInfo(table->Get("_cascadedSParameter", split)).isFile());
    }
    EXPECT_NE(QFileInfo(table->Get("_stepResponse", 1)).absolutePath(),
              QFileInfo(table->Get("_stepResponse", 2)).absolutePath());
    EXPECT_TRUE(saved.document()->toString().contains("value=\"%_stepResponse%\""));
}

// An external split table goes into a copy of the project; the copy lies beside the project, so
// the example's relative channel paths ("channels/...") still name its files.
TEST_F(ChannelBuilderBatch, SplitTableRunKeepsTheProjectsRelativePaths) {
    const QString table = dir_.filePath("extra splits.csv");
    ASSERT_TRUE(WriteText(table, "corner\nslow\nfast\n"));
    const ProgramRun run = RunHarlo({"--run_tool", "veldra", "--no_default_env", "--cols", "1:1",
                                     "--splits", "1:2", "--split_table", table, projectFile_},
                                    env_);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(Lines(dir_.filePath("dovel.log")).size(), 2);
    const QStringList engine = Lines(engine_ + ".args");
    ASSERT_EQ(engine.size(), 3);
    EXPECT_EQ(engine.mid(1), (QStringList{"1:1", "1:2"}));
    // The merged copy is gone again; the user's project keeps its own table.
    EXPECT_TRUE(QDir(dir_.path()).entryList({"tmp_*"}, QDir::Files).isEmpty());
    HarloProjectXml saved(projectFile_, quiet_);
    EXPECT_EQ(saved.splitVariablesTable()->VariableNames().count("corner"), 0u);
}

}  // namespace
}  // namespace harlo
