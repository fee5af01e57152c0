// The shipped KESTR example settles on its first save: saved again, and opened and saved over
// and over, the file stays byte for byte the same.
#include "JourneyFixture.h"

#include "QStringPrinter.h"

namespace journey {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

class KestrExampleSave : public WorkbenchJourney {
protected:
    void SetUp() override {
        WorkbenchJourney::SetUp();
        // The case's platform and step-response files, beside the project as shipped.
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        ASSERT_TRUE(QDir().mkpath(folder_.filePath("kestr")));
        for (const char* file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
            ASSERT_TRUE(QFile::copy(examples + "/" + file, folder_.filePath(file)));
    }
    // The texts of the KESTR section's configuration lines in the saved file.
    QStringList SavedCfgLines(const QString& path) const {
        QStringList lines;
        const QDomNodeList cfgs =
            ReadSaved(path).documentElement().firstChildElement("PELIX").elementsByTagName("cfg");
        for (int i = 0; i < cfgs.size(); ++i) lines << cfgs.at(i).toElement().text();
        return lines;
    }
};

TEST_F(KestrExampleSave, SavedTwiceAndOverOpenSaveCyclesTheFileStaysTheSame) {
    const QString path = OpenWithMenu(ExampleText("kestr_link.harlo"), "kestr_link.harloe");
    SaveWithKeys();
    const QByteArray first = Bytes(path);
    // The case was read (the section is the writer's, not the one kept as read) and its general
    // lines keep the order they were read in.
    const QStringList lines = SavedCfgLines(path);
    EXPECT_EQ(lines.mid(1, 4), QStringList({"UI 2.0833e-10", "BER_LEVELS -12 -15", "CALC_BER",
                                            "OUT_FILE kestr/results/out_file"}))
        << lines.join('\n').toStdString();

    SaveWithKeys();
    EXPECT_EQ(Bytes(path), first) << "saved twice";
    OpenWithMenu(ExampleText("short_link.harlo"), "other.harloe");
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        chooser_->answers << path;
        window_->form()->actionOpen->trigger();
        ASSERT_EQ(window_->projectFileName(), path) << LogText().toStdString();
        SaveWithKeys();
        EXPECT_EQ(Bytes(path), first) << SavedCfgLines(path).join('\n').toStdString();
    }
    EXPECT_EQ(projectPrompts_->saveQuestions, 0) << "nothing was edited";
    EXPECT_FALSE(LogText().contains("Failure in plugin population")) << LogText().toStdString();
}

}  // namespace
}  // namespace journey
