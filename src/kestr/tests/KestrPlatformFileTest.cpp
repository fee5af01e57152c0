/*
 * Checks how a platform XML file is loaded, searched and cached. setFile parses the document and
 * indexes its buses and named groups, and has to succeed before the lookups find anything.
 * PopulateKestrData then fills a case supplied by the caller, while getKestrData and setKestrData
 * share one cached case per indexed group. The two routes differ when a bus name occurs twice, and
 * also in how much of the case they complete.
 */
#include "framework/FileHelpers.h"
#include "framework/tests/support/TestKey.h"
#include "kestr/KestrPlatformFile.h"
#include "support/KestrFixture.h"

namespace kestr {
namespace {

using kestr_test::KestrFixture;

// Two buses named A (the second by name_new), one B; groups with and without tables.
const QByteArray kPlatform =
    "<tech><use_same_files>0 1</use_same_files>"
    "<bus><name>A</name>"
    "<grp><name>DQ</name><cfg>ISI steps/a.tr0 n1</cfg><cfg>UI 1e-10</cfg></grp>"
    "<grp><name></name><cfg>ISI e.tr0 n</cfg></grp>"
    "<grp><cfg>ISI f.tr0 n</cfg></grp></bus>"
    "<bus><name>old</name><name_new>A</name_new>"
    "<grp><name>DQ</name><cfg>ISI second.tr0 n2</cfg></grp>"
    "<grp><name>DQS</name><cfg>STB_ISI s.tr0 p</cfg></grp></bus>"
    "<bus><name>B</name><grp><name>CMD</name><cfg>BER_LEVELS 1e-12</cfg></grp></bus>"
    "</tech>";

class KestrPlatformFileTest : public KestrFixture {
protected:
    // The base fixture is constructed before this member, so log_ already exists when it is passed
    // on.
    KestrPlatformFile platform_{log_};
};

// Each failure leaves no buses, yet path() reports the path that was tried, so a non-empty path is
// no proof of a loaded file. A folder counts as inaccessible. The unclosed "<tech>" is a parse
// error, not a wrong root, although the root name fits.
TEST_F(KestrPlatformFileTest, SetFileFailures) {
    const QString notTech = WriteFile("nt.xml", "<platform/>");
    const QString broken = WriteFile("broken.xml", "<tech>");
    const struct {
        QString path;
        QString last;
    } cases[] = {
        {"", "ERROR: Plartform file path is empty.\n"},
        {dir_.filePath("none.xml"),
         QString("ERROR: KestrPlatformFile::setFile can't access file %1\n")
             .arg(dir_.filePath("none.xml"))},
        {dir_.path(),
         QString("ERROR: KestrPlatformFile::setFile can't access file %1\n").arg(dir_.path())},
        {notTech, QString("ERROR: KestrPlatformFile::Parse file %1 hasn't root element 'tech'.\n")
                      .arg(notTech)},
        {broken, QString("ERROR: KestrPlatformFile::Parse can't parse file %1\n").arg(broken)},
    };
    for (const auto& c : cases) {
        lines_.clear();
        EXPECT_FALSE(platform_.setFile(c.path)) << c.path.toStdString();
        ASSERT_FALSE(lines_.isEmpty());
        // Only the final message is compared, so other messages may come before it.
        EXPECT_EQ(lines_.last(), c.last);
        EXPECT_TRUE(platform_.BusNames().isEmpty());
        EXPECT_EQ(platform_.path(), c.path);
    }
}

TEST_F(KestrPlatformFileTest, IndexesBusesAndNamedGroups) {
    ASSERT_TRUE(platform_.setFile(WriteFile("p.xml", kPlatform)));
    EXPECT_TRUE(platform_.useSameFiles());
    // name_new takes precedence over name, so the bus "old" is listed as a second A, and equal
    // names appear once.
    EXPECT_EQ(platform_.BusNames(), QStringList({"A", "B"}));
    // The later bus of the same name holds the groups; unnamed groups are not indexed.
    EXPECT_EQ(platform_.SignalGroupNames("A"), QStringList({"DQ", "DQS"}));
    EXPECT_TRUE(platform_.SignalGroupNames("nope").isEmpty());
    EXPECT_EQ(platform_.SignalGroupFields("A", "DQ")->element.firstChildElement("cfg").text(),
              "ISI second.tr0 n2");
    // A lookup that finds nothing returns null, so callers must test the result before using it.
    EXPECT_FALSE(platform_.SignalGroupFields("", "DQ"));
    lines_.clear();
    EXPECT_FALSE(platform_.SignalGroupFields("B", "DQ"));
    EXPECT_EQ(lines_, QStringList{"TRACE: KestrPlatformFile::SignalGroupFields no matching group "
                                  "for bus:'B', signal_group:'DQ'\n"});
}

// This searches the document itself and not the index. For A and DQ it takes the group in the
// first bus, with node n1, whereas SignalGroupFields returns the one from the later bus, with
// second.tr0.
TEST_F(KestrPlatformFileTest, PopulateTakesTheFirstMatchInTheDocument) {
    const QString path = WriteFile("plat/p.xml", kPlatform);
    ASSERT_TRUE(platform_.setFile(path));
    auto data = NewCase();
    EXPECT_TRUE(platform_.PopulateKestrData("A", "DQ", data));
    EXPECT_EQ(data->bus_, "A");
    EXPECT_EQ(data->group_, "DQ");
    EXPECT_EQ(data->platformFile_, path);
    // The platform file also becomes the base file, and the relative steps/a.tr0 is resolved
    // against its folder, plat.
    EXPECT_EQ(data->baseFile_, path);
    ASSERT_TRUE(data->table(0));
    EXPECT_EQ(data->table(0)->rows().first().riseNode, "n1");
    EXPECT_EQ(data->aliases()->Path("a.tr0"), dir_.filePath("plat/steps/a.tr0"));
    EXPECT_FALSE(data->table(0)->hasFall());
    // The file's flag ("0 1" holds a 1) is the default of both tables of every group.
    EXPECT_TRUE(data->table(0)->useSameFiles());
    EXPECT_EQ(data->table(0)->rows().first().riseFile, "isi_table_rise_tr0");

    // An empty group name still finds the unnamed group.
    auto unnamed = NewCase();
    EXPECT_TRUE(platform_.PopulateKestrData("A", "", unnamed));
    EXPECT_EQ(unnamed->aliases()->Aliases(), QStringList{"e.tr0"});

    lines_.clear();
    // Bus B exists but has no group DQ; both names must match in the same bus.
    EXPECT_FALSE(platform_.PopulateKestrData("B", "DQ", NewCase()));
    EXPECT_EQ(lines_, QStringList{"ERROR: KestrPlatformFile::PopulateKestrData no matching bus = B "
                                  "and grp = DQ was found.\n"});
    lines_.clear();
    // A null target is reported and refused even though the bus and group exist.
    EXPECT_FALSE(platform_.PopulateKestrData("A", "DQ", nullptr));
    EXPECT_EQ(lines_, QStringList{"ERROR: KestrPlatformFile::PopulateKestrData "
                                  "shared_ptr<KestrData parameter is null.\n"});
}

TEST_F(KestrPlatformFileTest, CacheRules) {
    ASSERT_TRUE(platform_.setFile(WriteFile("p.xml", kPlatform)));
    lines_.clear();
    // The last argument restricts the call to the cache: with nothing stored yet it returns null
    // and reads no group.
    EXPECT_FALSE(platform_.getKestrData("A", "DQS", true));
    EXPECT_EQ(lines_,
              QStringList({"DEBUG:  KestrPlatformFile::getKestrData  retrieve request for  bus: "
                           "'A' signal: 'DQS'\n",
                           "DEBUG:  KestrPlatformFile::getKestrData  no matched cached value.\n"}));

    // Not cached-only: a new case is read and kept, without bus, group or completion steps.
    auto made = platform_.getKestrData("A", "DQS", false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->bus_, "");
    // Unlike after PopulateKestrData, the alias path stays relative, because the base folder has
    // not been applied.
    EXPECT_EQ(made->aliases()->Path("s.tr0"), "s.tr0");
    // The same object is handed out again, not a copy, so a change made through one pointer is
    // seen through the other.
    EXPECT_EQ(platform_.getKestrData("A", "DQS", true), made);

    auto edited = NewCase();
    edited->bus_ = "A";
    edited->group_ = "DQ";
    lines_.clear();
    EXPECT_TRUE(platform_.setKestrData("A", "DQ", edited));
    EXPECT_EQ(lines_.last(), "DEBUG:  KestrPlatformFile::setKestrData succeeded.\n");
    lines_.clear();
    // A stored case wins even when reading is allowed; the group's XML is not read again.
    EXPECT_EQ(platform_.getKestrData("A", "DQ", false), edited);
    EXPECT_EQ(lines_.last(),
              "DEBUG:  KestrPlatformFile::getKestrData  matched cached with  bus: "
              "'A' signal: 'DQ'\n");

    lines_.clear();
    // A case can be stored only under a group that the index already holds; new groups are not
    // created.
    EXPECT_FALSE(platform_.setKestrData("A", "nope", edited));
    EXPECT_EQ(lines_.last(), "DEBUG:  KestrPlatformFile::setKestrData failed to find match.\n");
    EXPECT_FALSE(platform_.getKestrData("X", "DQ", false));
    EXPECT_EQ(lines_.last(),
              "DEBUG:  KestrPlatformFile::getKestrData no matching platform record.\n");

    // A group whose reading fails is not cached.
    EXPECT_TRUE(platform_.setFile(WriteFile("q.xml",
                                            "<tech><bus><name>A</name><grp><name>G</name>"
                                            "<cfg>UI 1 2</cfg></grp></bus></tech>")));
    // The group's only line is a UI line with two values, which fails, and the result of the last
    // line decides.
    EXPECT_FALSE(platform_.getKestrData("A", "G", false));
    EXPECT_FALSE(platform_.SignalGroupFields("A", "G")->cached);
    // A new file drops every cached case.
    ASSERT_TRUE(platform_.setFile(dir_.filePath("p.xml")));
    // The file loaded again is the one for which this case was stored earlier, so the cache does
    // not survive a reload of the same path either.
    EXPECT_FALSE(platform_.getKestrData("A", "DQ", true));
}

// The suffix alone, compared with case, chooses the way of reading. The content is not examined,
// and there is no second try in the other form.
TEST_F(KestrPlatformFileTest, SuffixXmleIsReadEncryptedOthersPlain) {
    harlo::TestKey key;
    ASSERT_TRUE(key.isValid());
    const QString encrypted = dir_.filePath("p.xmle");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(kPlatform, encrypted, log_, true));
    ASSERT_TRUE(platform_.setFile(encrypted));
    EXPECT_EQ(platform_.BusNames(), QStringList({"A", "B"}));

    // The same enciphered bytes under another suffix are read plainly and fail.
    const QString upper = dir_.filePath("p.XMLE");
    // Needs a file system that tells the two names apart: QFile::copy does not overwrite an
    // existing file, so where p.XMLE and p.xmle are the same file the test stops here.
    ASSERT_TRUE(QFile::copy(encrypted, upper));
    lines_.clear();
    EXPECT_FALSE(platform_.setFile(upper));
    EXPECT_EQ(lines_.last(),
              QString("ERROR: KestrPlatformFile::Parse can't parse file %1\n").arg(upper));
    // And a plain file named .xmle is not deciphered.
    const QString plainNamed = WriteFile("plain.xmle", kPlatform);
    EXPECT_FALSE(platform_.setFile(plainNamed));
}

}  // namespace
}  // namespace kestr
