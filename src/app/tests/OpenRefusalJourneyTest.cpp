// A file that File > Open cannot open gets one box that names the file and says why; the log
// keeps the details.
#include "app/tests/JourneyFixture.h"

#include <QRandomGenerator>

#include <sys/stat.h>

#include "QStringPrinter.h"

namespace journey {
namespace {

class OpenRefusalJourney : public WorkbenchJourney {
protected:
    // Opens the file with File > Open as the user does; the boxes shown meanwhile.
    QStringList OpenShowing(const QString& path) {
        prompts_->criticals.clear();
        prompts_->messages.clear();
        chooser_->answers << path;
        window_->form()->actionOpen->trigger();
        return prompts_->criticals + prompts_->messages;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

TEST_F(OpenRefusalJourney, EachFileThatCannotBeOpenedGetsOneBoxNamingItAndWhy) {
    // A sound project first, enciphered as the user keeps it.
    const QString sound = folder_.filePath("sound.harloe");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
        ExampleText("short_link.harlo"), sound, std::make_shared<harlo::DevNullLogger>(), true));
    QFile soundFile(sound);
    ASSERT_TRUE(soundFile.open(QIODevice::ReadOnly));
    const QByteArray enciphered = soundFile.readAll();

    const QString fifo = folder_.filePath("pipe.harloe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray noise(4096, '\0');
    for (char& byte : noise) byte = char(QRandomGenerator::global()->bounded(256));
    struct Case {
        QString path;
        QString why;  // words the box must hold beside the file's path
    };
    const Case cases[] = {
        {fifo, "it is a FIFO (named pipe), not a regular file"},
        {Write("noise.harloe", noise), "does not decipher under this installation's key file"},
        {Write("truncated.harloe", enciphered.left(enciphered.size() / 2)), "cut short"},
        {Write("empty.harloe", QByteArray()), "the file is empty"},
        // A plain project's suffix on bytes that are no text: not called a foreign cipher.
        {Write("noise.harlo", noise), "nor is it XML text: it is no HARLO project"},
        {Write("plain_cut.harlo", ExampleText("short_link.harlo").left(3000).toUtf8()),
         "unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QStringList boxes = OpenShowing(c.path);
        ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString() << "\n"
                                   << LogText().toStdString();
        EXPECT_TRUE(boxes[0].startsWith("Input File Error|")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(c.path)) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(c.why)) << boxes[0].toStdString();
        // The reason leads: the first line after the failure names the file and why, not a
        // parse error that follows from it.
        const QString first = boxes[0].section('\n', 2, 2);
        if (c.why != "unexpected end of file") {
            EXPECT_FALSE(first.startsWith("Invalid XML structure")) << boxes[0].toStdString();
        }
        // Nor does the log claim it was read.
        EXPECT_FALSE(LogText().contains(c.path + " is read")) << LogText().toStdString();
    }
}

// Through the converter, bytes that are no project get the same one box: it names the user's
// file and why, never the temporary copy the converter was to write, and the project that was
// open stays open. Also when the converter ends without error but writes nothing.
TEST_F(OpenRefusalJourney, ThroughTheConverterOneBoxNamesTheUsersFileAndWhy) {
    harlo::ConverterInstall converter;
    ASSERT_TRUE(converter.isValid());
    const QString sound = OpenWithMenu(ExampleText("short_link.harlo"), "sound.harloe");
    QByteArray noise(3000, '\0');
    quint32 state = 777;  // bytes of no pattern, the same in every run
    for (char& byte : noise) byte = char((state = state * 1103515245u + 12345u) >> 24);
    const QString path = Write("noise.harloe", noise);
    const struct {
        const char* exitCode;  // forced on the stand-in converter; null: its own
        QString why;
    } cases[] = {
        {nullptr, path + ": the file is neither XML text nor an enciphered file"},
        {"0", path + ": the HARLO converter ended without an error but wrote no upgraded project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode ? c.exitCode : "own exit code");
        if (c.exitCode) qputenv("STUB_EXIT_CODE", c.exitCode);
        const QStringList boxes = OpenShowing(path);
        qunsetenv("STUB_EXIT_CODE");
        ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString() << "\n"
                                   << LogText().toStdString();
        EXPECT_TRUE(boxes[0].startsWith("Input File Error|")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(c.why)) << boxes[0].toStdString();
        // Every "noise.harloe" the box names is the user's file, none the copy.
        EXPECT_EQ(boxes[0].count("noise.harloe"), boxes[0].count(path)) << boxes[0].toStdString();
        EXPECT_EQ(window_->projectFileName(), sound);
    }
}

// A converter that fails, or ends without an error but writes nothing: one sentence naming the
// user's file once and why, the log's technical lines behind the details, and a log that says
// what the box says (no "finished successfully" over a failed upgrade).
TEST_F(OpenRefusalJourney, ConverterFailuresGetOneSentenceAndTheLogAgrees) {
    harlo::ConverterInstall converter;
    ASSERT_TRUE(converter.isValid());
    const QString sound = OpenWithMenu(ExampleText("short_link.harlo"), "sound.harloe");
    const QString path = folder_.filePath("user_project.harloe");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
        ExampleText("short_link.harlo"), path, std::make_shared<harlo::DevNullLogger>(), true));
    const struct {
        const char* exitCode;
        QString sentence;
        QString detail;  // a line of the log the details keep
    } cases[] = {
        {"3", path + ": the HARLO converter could not upgrade it to this version.",
         "exit code 3"},
        {"0", path + ": the HARLO converter ended without an error but wrote no upgraded project.",
         "wrote no output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        window_->form()->messageBox->clear();
        prompts_->details.clear();
        qputenv("STUB_EXIT_CODE", c.exitCode);
        const QStringList boxes = OpenShowing(path);
        qunsetenv("STUB_EXIT_CODE");
        ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
        EXPECT_EQ(boxes[0], "Input File Error|Can't open the file.\n\n" + c.sentence);
        EXPECT_EQ(boxes[0].count("user_project.harloe"), 1) << boxes[0].toStdString();
        for (const char* technical : {"Process '", "****", "Converter Error::", "exit code"})
            EXPECT_FALSE(boxes[0].contains(technical)) << boxes[0].toStdString();
        ASSERT_EQ(prompts_->details.size(), 1);
        EXPECT_TRUE(prompts_->details[0].contains(c.detail)) << prompts_->details[0].toStdString();
        EXPECT_FALSE(LogText().contains("finished successfully")) << LogText().toStdString();
        EXPECT_EQ(window_->projectFileName(), sound);
    }
}

}  // namespace
}  // namespace journey
