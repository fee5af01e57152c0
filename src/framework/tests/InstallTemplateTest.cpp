// The enciphered templates the installation hands out when keys differ between programs.
#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/InstallTemplate.h"
#include "framework/Logger.h"
#include "framework/tests/support/TestKey.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InstallTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(QDir(install_.path()).mkpath("data"));
        QFile plain(Plain());
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("<T><a v=\"1\"/></T>\n");
        plain.close();
        qputenv("HARLO_INSTALL_DIR", install_.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("HARLO_INSTALL_DIR"); }
    // Names no build folder holds, so the lookup reaches HARLO_INSTALL_DIR.
    QString Plain() const { return install_.filePath("data/InstallTemplateTest_t.xml"); }
    QString Installed() const { return install_.filePath("data/InstallTemplateTest_t.xmle"); }
    static QString HandOut() {
        return EncipheredInstallTemplate("data/InstallTemplateTest_t.xmle",
                                         "data/InstallTemplateTest_t.xml",
                                         std::make_shared<DevNullLogger>());
    }
    static QString Opened(const QString& path) {
        QDomDocument document;
        int mode = kReadEncrypted;
        if (!ReadEncryptedXmlFile(path, std::make_shared<DevNullLogger>(), document, mode))
            return {};
        return document.toString(-1);
    }

    QTemporaryDir install_;
};

TEST_F(InstallTemplateTest, AnotherKeyGetsItsOwnCopyAndLeavesTheInstalledOneAlone) {
    QByteArray installedBytes;
    {
        TestKey first(0);
        EXPECT_EQ(HandOut(), Installed());
        installedBytes = Bytes(Installed());
        EXPECT_FALSE(installedBytes.contains("<a"));
        EXPECT_EQ(Opened(Installed()), "<T><a v=\"1\"/></T>");
        // A second use under the same key takes the installed copy as it is.
        EXPECT_EQ(HandOut(), Installed());
    }
    TestKey second(1);
    const QString own = HandOut();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_NE(own, Installed());
    EXPECT_EQ(Bytes(Installed()), installedBytes) << "the shared copy changed under its users";
    EXPECT_EQ(Opened(own), "<T><a v=\"1\"/></T>");
    EXPECT_EQ(HandOut(), own);
}

// An installed copy that decrypts under this key to something that is no template (what a copy
// under another key gives when its padding happens to be valid) is left alone like one under
// another key; before, the program was handed it and its window came up without options.
TEST_F(InstallTemplateTest, AnInstalledCopyThatDecryptsToNoDocumentIsNotHandedOut) {
    TestKey key(1);
    ASSERT_TRUE(WriteEncryptedFile("\x93\x1f\xc4 no template", Installed().toStdString()));
    const QByteArray installedBytes = Bytes(Installed());
    const QString own = HandOut();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_NE(own, Installed());
    EXPECT_EQ(Opened(own), "<T><a v=\"1\"/></T>");
    EXPECT_EQ(Bytes(Installed()), installedBytes);
}

}  // namespace
}  // namespace harlo
