#include "framework/PrbsSection.h"

#include "framework/Encode8b10b.h"
#include "framework/Logger.h"
#include "framework/ProjectDocumentLayout.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace harlo {
namespace {

// The order-9 sequence by its recurrence s[k] = s[k-9] xor s[k-4], seed element j being s[j-9].
QString Order9Bits(const std::string& seed, int count) {
    std::string s = seed;
    for (int k = 0; k < count; ++k) {
        const std::size_t n = s.size();
        s += char('0' + ((s[n - 9] - '0') ^ (s[n - 4] - '0')));
    }
    return QString::fromStdString(s.substr(9));
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void WriteText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A project with one transmitter whose columns hold the given coding switch and file values.
QDomDocument Project(const QStringList& coding, const QStringList& files,
                     const QString& source = QStringLiteral("prbs")) {
    QString params = QStringLiteral("<param name=\"Coding\" gui_index=\"20\">");
    for (int i = 0; i < coding.size(); ++i)
        params += QStringLiteral("<column no=\"%1\" value=\"%2\"/>").arg(i + 1).arg(coding[i]);
    params += QStringLiteral(
                  "</param><param name=\"Bit stream file\" gui_index=\"21\" "
                  "source=\"%1\">")
                  .arg(source);
    for (int i = 0; i < files.size(); ++i)
        params += QStringLiteral("<column no=\"%1\" value=\"%2\"/>").arg(i + 1).arg(files[i]);
    params += QStringLiteral("</param>");
    // The project's parameters lie in the component's model, the section beside it.
    QDomDocument document;
    document.setContent(QStringLiteral("<HARLO columns=\"2\"><topology><component name=\"TX\" "
                                       "type=\"TX\"><model name=\"TX VELDRA\">%1</model>"
                                       "</component></topology></HARLO>")
                            .arg(params));
    return document;
}

QDomElement Tx(const QDomDocument& document) {
    return layout::FindComponent(document, QStringLiteral("TX"));
}

QString FileValue(const QDomDocument& document, int column) {
    for (QDomElement p = Tx(document).firstChildElement("model").firstChildElement("param");
         !p.isNull(); p = p.nextSiblingElement("param"))
        if (p.attribute("gui_index") == "21")
            for (QDomElement c = p.firstChildElement("column"); !c.isNull();
                 c = c.nextSiblingElement("column"))
                if (c.attribute("no").toInt() == column) return c.attribute("value");
    return {};
}

class PrbsSectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString File(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

TEST_F(PrbsSectionTest, SettingsOfEachColumnRoundTrip) {
    QDomDocument document = Project({"enable", "enable"}, {"", ""});
    const PrbsSettings first{9, "000000111", 511, false};
    const PrbsSettings second{11, "10000000000", 1000, true};
    WritePrbsSection(Tx(document), 1, first);
    WritePrbsSection(Tx(document), 2, second);
    EXPECT_EQ(ReadPrbsSection(Tx(document), 1), first);
    EXPECT_EQ(ReadPrbsSection(Tx(document), 2), second);
    EXPECT_FALSE(ReadPrbsSection(Tx(document), 3));
    // Written again: replaced in place, one section, one entry per column.
    WritePrbsSection(Tx(document), 1, second);
    EXPECT_EQ(ReadPrbsSection(Tx(document), 1), second);
    EXPECT_EQ(Tx(document).elementsByTagName("prbs").size(), 1);
    EXPECT_EQ(Tx(document).firstChildElement("prbs").elementsByTagName("column").size(), 2);
}

TEST_F(PrbsSectionTest, OnlyCompleteSettingsMakeAPattern) {
    struct Case {
        PrbsSettings settings;
        bool complete;
    };
    const Case cases[] = {{{9, "000000111", 511, false}, true},
                          {{9, "000000000", 511, false}, false},  // all zero: no sequence
                          {{9, "00000011", 511, false}, false},   // seed too short
                          {{9, "00000011x", 511, false}, false},
                          {{1, "1", 1, false}, false},
                          {{31, QString(31, '1'), 10, false}, false},
                          {{9, "000000111", 16777216, true}, false},  // beyond the generator
                          {{9, "000000111", -1, true}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.seed.toStdString() + " " + std::to_string(c.settings.order));
        EXPECT_EQ(c.settings.complete(), c.complete);
        EXPECT_EQ(PrbsPatternText(c.settings, false).isEmpty(), !c.complete);
    }
}

// Each column whose file is named after its order gets that file, plain or coded, in the
// folder; a column not using the pattern, named otherwise or after another order gets none.
TEST_F(PrbsSectionTest, PatternFilesFollowTheSectionAndTheNamedFile) {
    const QString seed = QStringLiteral("000000111");
    struct Case {
        QString coding;
        QString named;
        QString written;  // empty: no file
        bool coded;
    };
    const Case cases[] = {
        {"enable", File("PRBS9.txt"), "PRBS9.txt", false},
        {"enable", File("PRBSEncode9.txt"), "PRBSEncode9.txt", true},
        {"disable", File("PRBS9.txt"), "", false},
        {"enable", File("PRBS7.txt"), "", false},
        {"enable", File("mine.txt"), "", false},
    };
    const QString bits = Order9Bits(seed.toStdString(), 1001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.toStdString() + " " + c.coding.toStdString());
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
            QFile::remove(File(name));
        QDomDocument document = Project({c.coding}, {c.named});
        WritePrbsSection(Tx(document), 1, PrbsSettings{9, seed, 1000, true});
        ASSERT_TRUE(WriteProjectPrbsPatterns(document, dir_.path(), log_));
        const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
        if (c.written.isEmpty()) {
            EXPECT_TRUE(files.isEmpty()) << files.join(",").toStdString();
            continue;
        }
        EXPECT_EQ(files, QStringList{c.written});
        if (!c.coded) {
            EXPECT_EQ(ReadAll(File(c.written)), bits);
            continue;
        }
        std::vector<unsigned char> buffer(bits.size() + 1, 0);
        for (int i = 0; i < bits.size(); ++i) buffer[i] = bits.at(i) == '1';
        QString expected;
        ASSERT_TRUE(Encode8b10b(buffer.data(), buffer.size(), expected, 1000));
        EXPECT_EQ(ReadAll(File(c.written)), expected);
    }
}

// A project copied from another folder: the pattern is written into the run's folder and the
// project names that file; the other folder's file is left as it was.
TEST_F(PrbsSectionTest, APatternNamedInAnotherFolderIsWrittenInTheRunFolder) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("old"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("run"));
    WriteText(File("old/PRBS9.txt"), "theirs");
    QDomDocument document = Project({"enable", "enable"}, {File("old/PRBS9.txt"), "PRBS9.txt"});
    WritePrbsSection(Tx(document), 1, PrbsSettings{9, "000000111", 511, false});
    WritePrbsSection(Tx(document), 2, PrbsSettings{9, "000000111", 511, false});
    ASSERT_TRUE(WriteProjectPrbsPatterns(document, File("run"), log_));
    EXPECT_EQ(ReadAll(File("old/PRBS9.txt")), "theirs");
    EXPECT_EQ(ReadAll(File("run/PRBS9.txt")), Order9Bits("000000111", 512));
    EXPECT_EQ(FileValue(document, 1), File("run/PRBS9.txt"));
    // Named relative to the run's folder already: left as the user wrote it.
    EXPECT_EQ(FileValue(document, 2), "PRBS9.txt");
}

TEST_F(PrbsSectionTest, AFailedWriteIsReported) {
    WriteText(File("not_a_folder"), "x");
    QDomDocument document = Project({"enable"}, {File("PRBS9.txt")});
    WritePrbsSection(Tx(document), 1, PrbsSettings{9, "000000111", 511, false});
    EXPECT_FALSE(WriteProjectPrbsPatterns(document, File("not_a_folder"), log_));
}

// Projects saved before the section keep their pattern: the section comes from the file.
TEST_F(PrbsSectionTest, OlderProjectsTakeTheirSectionFromThePatternFile) {
    WriteText(File("PRBS9.txt"), Order9Bits("010101111", 1001).toLatin1());
    WriteText(File("PRBS11.txt"), QByteArray(2048, '1'));  // no sequence of order 11
    WriteText(File("PRBSEncode7.txt"), "0110001011");
    // Kept under the user's own names: the length gives the order, when the bits are its sequence.
    WriteText(File("mypat.txt"), Order9Bits("010101111", 512).toLatin1());
    WriteText(File("ones.txt"), QByteArray(512, '1'));
    WriteText(File("short.txt"), Order9Bits("010101111", 1001).toLatin1());
    struct Case {
        QString named;
        QString source;
        std::optional<PrbsSettings> stored;
    };
    const Case cases[] = {
        {"PRBS9.txt", "prbs", PrbsSettings{9, "010101111", 1000, true}},  // relative
        {File("PRBS9.txt"), "prbs", PrbsSettings{9, "010101111", 1000, true}},
        {File("PRBS9.txt"), "coding_file", std::nullopt},
        {File("PRBS11.txt"), "prbs", std::nullopt},
        {File("PRBSEncode7.txt"), "prbs", std::nullopt},  // the coded bits give no seed
        {File("PRBS12.txt"), "prbs", std::nullopt},       // no such file
        {File("mypat.txt"), "prbs", PrbsSettings{9, "010101111", 511, false}},
        {"mypat.txt", "prbs", PrbsSettings{9, "010101111", 511, false}},
        {File("ones.txt"), "prbs", std::nullopt},   // 2^9 bits, but no sequence
        {File("short.txt"), "prbs", std::nullopt},  // no order's own length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.toStdString() + " " + c.source.toStdString());
        QDomDocument document = Project({"enable"}, {c.named}, c.source);
        StorePrbsSectionsFromPatternFiles(document, dir_.path());
        EXPECT_EQ(ReadPrbsSection(Tx(document), 1), c.stored);
    }
    // The default length of the order is no user-defined one.
    WriteText(File("PRBS9.txt"), Order9Bits("010101111", 512).toLatin1());
    QDomDocument document = Project({"enable"}, {File("PRBS9.txt")});
    StorePrbsSectionsFromPatternFiles(document, dir_.path());
    EXPECT_EQ(ReadPrbsSection(Tx(document), 1), (PrbsSettings{9, "010101111", 511, false}));
    // A section already there is the project's word.
    WriteText(File("PRBS9.txt"), Order9Bits("000000111", 512).toLatin1());
    StorePrbsSectionsFromPatternFiles(document, dir_.path());
    EXPECT_EQ(ReadPrbsSection(Tx(document), 1)->seed, "010101111");
}

}  // namespace
}  // namespace harlo
