#include "TestSupport.h"

#include "engine_runs/VeldraCommand.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace veldra {
namespace {

using harlo::test::CapturedLog;
using harlo::test::ReadLines;
using harlo::test::StubPath;

// The stand-in converter, an open project in a temporary folder and a recording rewriter.
struct InputFileFixture : ::testing::Test {
    QTemporaryDir dir;
    QString record = dir.path() + "/args.txt";
    QString project = dir.path() + "/proj.v2/link.model.harloe";
    CapturedLog log;
    VeldraCommand command;
    QStringList rewritten;
    bool rewriteResult = true;

    void SetUp() override {
        qputenv("HARLO_INSTALL_DIR", StubPath("install").toUtf8());
        qputenv("RECORD_FILE", record.toUtf8());
        QDir(dir.path()).mkpath("proj.v2");
        command.setLogger(log.logger);
        command.SetCommand("/site/run_veldra.sh /site/runtime");
        command.SetInputFile("/farm/results/link.model.xml");
        command.SetInputFileExtension("xml");
        command.SetInputFileSteps(
            {[this] { return project; },
             [this](const QString& file, const std::shared_ptr<harlo::Logger>& logger,
                    const QString& folder) {
                 EXPECT_EQ(logger, log.logger);
                 // Noted before the result is returned, so a rewriter told to fail still leaves
                 // two entries for its call: the file and the folder.
                 rewritten << file << folder;
                 return rewriteResult;
             }});
    }
    void TearDown() override {
        // STUB_EXIT_CODE is cleared here too, since a test that ended early could leave it set for
        // the next.
        for (const char* name : {"HARLO_INSTALL_DIR", "RECORD_FILE", "STUB_EXIT_CODE"})
            qunsetenv(name);
    }
};

TEST_F(InputFileFixture, ConvertsIntoAPrivateFolderThenRewritesForLinux) {
    // A file of the input's name beside the project is the user's: it is left alone.
    const QString users = dir.path() + "/proj.v2/link.model.xml";
    {
        QFile file(users);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("users own\n");
    }
    const auto result = command.GenerateInputFile("/home/u/farm");
    const QString local = result.first;
    EXPECT_EQ(QFileInfo(local).fileName(), "link.model.xml");
    EXPECT_NE(QFileInfo(local).absolutePath(), dir.path() + "/proj.v2");
    EXPECT_EQ(ReadLines(users), QStringList{"users own"});
    EXPECT_EQ(result.second, "/farm/results/link.model.xml");
    // The converter is given the same local path that the command returns, so it writes straight
    // into the private folder; the rewriter below gets that path as well.
    EXPECT_EQ(ReadLines(record), (QStringList{"-b", project, local}));
    EXPECT_EQ(ReadLines(local), QStringList{"converted"});
    EXPECT_EQ(rewritten, (QStringList{local, "/home/u/farm"}));
    EXPECT_TRUE(
        log.lines.contains("INFO: ******** Generating Veldra input file started *************\n"));
}

TEST_F(InputFileFixture, ConverterOrRewriteFailureGivesTwoEmptyTexts) {
    qputenv("STUB_EXIT_CODE", "2");
    auto result = command.GenerateInputFile("/home/u/farm");
    EXPECT_TRUE(result.first.isEmpty() && result.second.isEmpty());
    EXPECT_TRUE(rewritten.isEmpty()) << "a failed conversion is not rewritten";

    qunsetenv("STUB_EXIT_CODE");
    rewriteResult = false;
    result = command.GenerateInputFile("/home/u/farm");
    EXPECT_TRUE(result.first.isEmpty() && result.second.isEmpty());
    // One call of the rewriter notes two texts; the failed conversion before it added none.
    EXPECT_EQ(rewritten.size(), 2);
}

}  // namespace
}  // namespace veldra
