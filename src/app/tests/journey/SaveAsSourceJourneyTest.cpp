// `harlo -s DEST SRC` through the program's own start-up path: a source that this installation
// cannot open never replaces the user's project at DEST.
#include "JourneySupport.h"

#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "framework/tests/support/TestKey.h"
#include "mainwindow/MainWindowForm.h"

#include <gtest/gtest.h>
#include <QTextEdit>

#include "../QStringPrinter.h"

namespace harlo {
namespace journey {
namespace {

// Starts the program with `-s` arguments against files in a scratch clone and checks what happens
// to the destination project. SetUp installs one shared prompt recorder for both the window and
// the project file code. Open replaces the window and empties that recorder, so the messages read
// afterwards belong to the latest start. Write supplies the source files, and TearDown removes the
// window before it withdraws the prompts.
class SaveAsSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(clone_.isValid());
        QDir::setCurrent(clone_.path());
        // A preferences file left by an earlier run would otherwise carry over into this start.
        QFile::remove(Preferences::instance()->filePath());
        MainWindow::SetWindowPrompts(prompts_);
        SetProjectFilePrompts(prompts_);
    }
    void TearDown() override {
        delete window_.data();
        MainWindow::SetWindowPrompts({});
        SetProjectFilePrompts({});
    }
    void Open(const QStringList& arguments) {
        // The old window goes first, so a prompt shown while it is destroyed is cleared with the
        // rest; deleting null on the first call does nothing.
        delete window_.data();
        prompts_->shown.clear();
        window_ = StartWindow(arguments);
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(clone_.path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is flushed and closed when the local QFile is destroyed on return, before a
        // caller can use the path.
        return file.fileName();
    }

    ScratchClone clone_;
    std::shared_ptr<Prompts> prompts_ = std::make_shared<Prompts>();
    QPointer<MainWindow> window_;
};

TEST_F(SaveAsSource, SourcesThatCannotBeOpenedLeaveTheProjectAlone) {
    const QString victim = clone_.path("victim.harlo");
    ASSERT_TRUE(QFile::copy(clone_.path("examples/projects/short_link.harlo"), victim));
    const QByteArray kept = FileBytes(victim);
    const auto log = std::make_shared<DevNullLogger>();
    const QString enciphered = clone_.path("enciphered.harloe");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(kept), enciphered, log, true));
    const QByteArray cipherText = FileBytes(enciphered);
    QString otherKey = clone_.path("other-key.harloe");
    {
        // The other key lives only for this block, so the cases below run without it.
        TestKey other(1);
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(kept), otherKey, log, true));
    }
    QByteArray noise(16384, '\0');
    // Repeatable bytes from 0 to 250; for i = 13, (102947 + 1) % 251 gives 38.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + i / 13) % 251);

    // The two cuts differ in alignment: for 1000 bytes, the plain half is 500, while 1000 / 32 *
    // 16 is 496, a multiple of 16.
    const std::pair<QString, QString> cases[] = {
        {Write("noise.harloe", noise), "does not decipher under this installation's key file"},
        {otherKey, "does not decipher under this installation's key file"},
        {Write("empty.harloe", ""), "is not a HARLO project this installation can read"},
        {Write("notes.harloe", "some notes, not a project\n"),
         "is not a HARLO project this installation can read"},
        {Write("cut.harloe", cipherText.left(cipherText.size() / 2)),
         "is not a HARLO project this installation can read"},
        {Write("cut16.harloe", cipherText.left(cipherText.size() / 32 * 16)),
         "is not a HARLO project this installation can read"},
    };
    for (const auto& [source, reason] : cases) {
        SCOPED_TRACE(source.toStdString());
        Open({"-s", victim, source});
        ASSERT_FALSE(window_.isNull());
        EXPECT_EQ(FileBytes(victim), kept);
        const QString shown = prompts_->shown.join('\n');
        EXPECT_TRUE(shown.contains("Save As Error|") && shown.contains(reason) &&
                    shown.contains("Nothing was copied to " + victim))
            << shown.toStdString();
        // The window opened nothing, so there is nothing a later Save could write into it.
        EXPECT_NE(window_->windowTitle(), "HARLO: " + victim);
    }

    // A project that opens here is copied over the old one and opened.
    Open({"-s", victim, enciphered});
    ASSERT_FALSE(window_.isNull());
    // The copy is byte for byte, so the destination holds the enciphered bytes despite its .harlo
    // name.
    EXPECT_EQ(FileBytes(victim), cipherText);
}

}  // namespace
}  // namespace journey
}  // namespace harlo
