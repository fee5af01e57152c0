#include "app/ProjectActions.h"

#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include "QStringPrinter.h"

namespace harlo {
namespace {

class MergeSplitTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && dir_.isValid() && procTemp_.isValid());
        oldTemp_ = qApp->property("proc_temp_dir");
        qApp->setProperty("proc_temp_dir", procTemp_.path());
        request_.projectFile = dir_.filePath("p.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(
            "<HARLO><variables><var_list count=\"1\" value1=\"length\"/><row value1=\"5\"/>"
            "<row value1=\"6\"/></variables></HARLO>",
            request_.projectFile, log_, true));
    }
    void TearDown() override { qApp->setProperty("proc_temp_dir", oldTemp_); }
    QString WriteCsv(const QByteArray& text) {
        QFile file(dir_.filePath("t.csv"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    TestKey key_;
    QTemporaryDir dir_;
    QTemporaryDir procTemp_;
    QVariant oldTemp_;
    BatchRunRequest request_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

TEST_F(MergeSplitTable, CopyBesideTheProjectHoldsBothTables) {
    request_.splitTableFile = WriteCsv("width\n1\n2\n");
    QStringList files{"earlier"};
    const QString copy = mergeSplitTableIntoCopy(request_, files);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(files, (QStringList{"earlier", copy}));
    // Beside the project, so that the project's relative paths hold for the copy.
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith("tmp_"));
    EXPECT_TRUE(copy.endsWith("_p.harloe"));
    HarloProjectXml merged(copy, log_);
    EXPECT_EQ(merged.splitVariablesTable()->Get("length", 2), "6");
    EXPECT_EQ(merged.splitVariablesTable()->Get("width", 2), "2");
    HarloProjectXml original(request_.projectFile, log_);
    EXPECT_EQ(original.splitVariablesTable()->VariableCount(), 1);
}

TEST_F(MergeSplitTable, UnreadableTableGivesNoCopyButListsTheFile) {
    request_.splitTableFile = dir_.filePath("missing.csv");
    QStringList files;
    EXPECT_TRUE(mergeSplitTableIntoCopy(request_, files).isEmpty());
    ASSERT_EQ(files.size(), 1);
}

}  // namespace
}  // namespace harlo
