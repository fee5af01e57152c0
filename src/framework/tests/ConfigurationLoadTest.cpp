/*
 * Drives a Configuration through loading, editing and failed loading of small project files
 * written to a temporary folder, and checks three things after each step: the XML document, the
 * signals sent and the log lines. Most tests open the shared link project, whose TX parameter 5
 * stores columns 1 and 3 and whose RX parameter 9 stores column 1 alone, so that reads of the
 * other columns show inheritance. The fixture keeps the log in a list, which a test clears before
 * a load when it compares the messages of that load.
 */
#include "framework/HarloProjectXml.h"
#include "framework/ParamHelpers.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/FileFixtures.h"

#include <QSignalSpy>

namespace harlo {
namespace {

using testing_support::kLink;

class ConfigurationLoadTest : public testing_support::ConfigurationTest {
protected:
    // Goes to the column element itself rather than through GetParamValue, so that a test can tell
    // which column a write landed in.
    QString GetNodeColumnValueOf(int column) {
        return FindColumnByNumber(config_->FindParamNode(5, "TX"), column).attribute("value");
    }
};

TEST_F(ConfigurationLoadTest, LoadEmitsDataResetTwiceAndReadsTheProject) {
    const QString path = WriteProject("link.harloe", kLink);
    // The spy must exist before the load, because both resets are sent while ReadInputFile runs.
    QSignalSpy resets(config_, &Configuration::DataReset);
    ASSERT_TRUE(config_->ReadInputFile(path));
    EXPECT_EQ(resets.count(), 2);  // project rebuilt, then normalised
    EXPECT_EQ(resets[0][0].value<QDomDocument>().documentElement().tagName(), "HARLO");
    EXPECT_EQ(config_->columnCount(), 3);
    ASSERT_NE(config_->project(), nullptr);
    // Normalising a project during the load must not make it look edited, so the saved copy has to
    // match the live document.
    EXPECT_EQ(config_->savedDocument().toString(), config_->document()->toString());
    EXPECT_TRUE(lines_.filter("ERROR").isEmpty());
}

TEST_F(ConfigurationLoadTest, ParametersByGuiIndexComponentAndColumn) {
    ASSERT_TRUE(Open(WriteProject("link.harloe", kLink)));
    struct Case {
        int defaultColumn;
        QString value;
    };
    // Columns 1 and 3 are stored; column 2 inherits from 1.
    const Case cases[] = {{1, "a1"}, {2, "a1"}, {3, "a3"}};
    for (const Case& c : cases) {
        config_->SetDefaultColumn(c.defaultColumn);
        EXPECT_EQ(config_->GetParamValue(5, "TX"), c.value) << c.defaultColumn;
    }
    // Relies on the loop above having left the default column at 3.
    EXPECT_EQ(config_->GetParamValue(9, "RX"), "g1");  // default column 3 inherits column 1
    EXPECT_EQ(config_->ParamName(5, "TX"), "Swing");
    EXPECT_EQ(config_->ParamDisplayName(5, "TX"), "Swing");
}

TEST_F(ConfigurationLoadTest, SetParamValueWithMinusOneWritesTheDefaultColumn) {
    ASSERT_TRUE(Open(WriteProject("link.harloe", kLink)));
    config_->SetDefaultColumn(2);
    // Column -1 stands for the default column, here 2, which the file does not store. The write
    // has to create column 2 and leave column 1, from which it inherited until now, at a1.
    config_->SetParamValue("b2", 5, "TX", -1);
    EXPECT_EQ(GetNodeColumnValueOf(2), "b2");
    EXPECT_EQ(GetNodeColumnValueOf(1), "a1");
    config_->SetParamValue("c3", 5, "TX", 3);
    EXPECT_EQ(GetNodeColumnValueOf(3), "c3");
    // Columns are counted from 1, so 0 is refused with an exception; only -1 has a special
    // meaning.
    EXPECT_THROW(config_->SetNodeValue(config_->FindParamNode(5, "TX"), "x", 0),
                 std::invalid_argument);
}

TEST_F(ConfigurationLoadTest, WriteForTheDefaultColumnIsAnnouncedWithThatColumn) {
    ASSERT_TRUE(Open(WriteProject("link.harloe", kLink)));
    config_->SetDefaultColumn(3);
    QSignalSpy changed(config_->project()->dataTreeAccessor(),
                       &TreeDataAccessorLegacyDom::DataHasBeenChanged);
    config_->SetParamValue("c3", 9, "RX", -1);
    ASSERT_EQ(changed.count(), 1);
    // The second signal argument is the column. Listeners get the resolved number 3, not the -1
    // that the caller passed.
    EXPECT_EQ(changed[0][1].toInt(), 3);
    EXPECT_EQ(FindColumnByNumber(config_->FindParamNode(9, "RX"), 3).attribute("value"), "c3");
}

TEST_F(ConfigurationLoadTest, LegacyDataChannelSlopeMovesIntoTheTransmitterModel) {
    // The slope parameter starts under the DATA_CHANNEL component. Loading moves it into the TX
    // model directly behind "Data channel Tx capacitance", ahead of "last", and points the
    // converter entry that named DATA_CHANNEL at the transmitter instead.
    const QString xml = QStringLiteral(
        "<HARLO><topology><component name=\"TX\" type=\"TX\"><model><param name=\"Data channel "
        "Tx capacitance\"/><param name=\"last\"/></model></component><component "
        "name=\"DATA_CHANNEL\" type=\"DATA_CHANNEL\"><param name=\"Data channel slope\"/>"
        "</component><component name=\"RX\" type=\"RX\"/></topology><converter><tr "
        "name=\"Data channel slope\" from=\"DATA_CHANNEL\"/></converter></HARLO>");
    ASSERT_TRUE(config_->ReadInputFile(WriteProject("legacy.harloe", xml)));
    const QDomElement model = config_->document()->elementsByTagName("model").item(0).toElement();
    QStringList names;
    for (QDomElement p = model.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
        names << p.attribute("name");
    EXPECT_EQ(names, (QStringList{"Data channel Tx capacitance", "Data channel slope", "last"}));
    EXPECT_EQ(config_->document()->elementsByTagName("tr").item(0).toElement().attribute("from"),
              "TX|TX VELDRA");
    const QString once = config_->document()->toString();
    config_->UpgradeLegacyDataChannel();
    EXPECT_EQ(config_->document()->toString(), once);  // an upgraded document stays as it is
}

TEST_F(ConfigurationLoadTest, WithoutAProjectLookupsAreEmptyAndWritesDoNothing) {
    // With no project the column count is -1, which sets this state apart from a project with some
    // number of columns.
    EXPECT_EQ(config_->columnCount(), -1);
    EXPECT_TRUE(config_->FindParamNode(5, "TX").isNull());
    EXPECT_EQ(config_->GetParamValue(5, "TX"), "");
    EXPECT_TRUE(config_->ParamValueList(5, "TX").isEmpty());
    config_->SetParamValue("x", 5, "TX");
    EXPECT_EQ(config_->globalModel(), nullptr);
    EXPECT_EQ(config_->splitVariablesTable(), nullptr);
}

TEST_F(ConfigurationLoadTest, PlainFileIsRefusedWithTheReadersMessage) {
    const QString path = WriteProject("plain.harlo", kLink, false);
    lines_.clear();
    EXPECT_FALSE(config_->ReadInputFile(path));
    // At least two lines are needed because the reader's own message has to come first and the
    // summary naming the file last.
    ASSERT_GE(lines_.size(), 2);
    EXPECT_TRUE(lines_.first().startsWith("FATAL: File Read Error::"))
        << lines_.first().toStdString();
    EXPECT_EQ(lines_.last(), "ERROR: Failed to parse the file '" + path + "'.\n");
}

TEST_F(ConfigurationLoadTest, TopologyWithoutTxOrRxFails) {
    struct Case {
        QString xml;
        bool loads;
    };
    // Having only one of TX and RX fails the load, but a document with no topology at all is
    // accepted.
    const Case cases[] = {
        {"<HARLO><topology><component type=\"TX\" name=\"TX\"/></topology></HARLO>", false},
        {"<HARLO><topology><component type=\"RX\" name=\"RX\"/></topology></HARLO>", false},
        {"<HARLO columns=\"1\"/>", true},
    };
    for (const Case& c : cases) {
        lines_.clear();
        EXPECT_EQ(config_->ReadInputFile(WriteProject("t.harloe", c.xml)), c.loads);
        if (!c.loads) {
            // Comparing the whole list also proves that the failure is reported once and with no
            // other message, which is why the list is cleared for each case.
            EXPECT_EQ(lines_, QStringList{"ERROR: Tx and/or Rx components are missing in "
                                          "corrupted input.\n"});
        }
    }
}

TEST_F(ConfigurationLoadTest, IndexedDataChannelFlagDescribesTheLastLoad) {
    // This file has a data channel component named DATA1, while the link project loaded next has
    // no data channel. A flag that was only ever set and not worked out anew would stay true.
    const QString indexed = WriteProject(
        "i.harloe",
        "<HARLO><topology><component type=\"TX\" name=\"TX\"/><component type=\"DATA_CHANNEL\" "
        "name=\"DATA1\"/><component type=\"RX\" name=\"RX\"/></topology></HARLO>");
    ASSERT_TRUE(config_->ReadInputFile(indexed));
    EXPECT_TRUE(config_->hasIndexedDataChannel());
    ASSERT_TRUE(config_->ReadInputFile(WriteProject("l.harloe", kLink)));
    EXPECT_FALSE(config_->hasIndexedDataChannel());
}

TEST_F(ConfigurationLoadTest, FailedLoadKeepsTheGoodProjectOpenAndSaveable) {
    const QString good = WriteProject("good.harloe", kLink);
    ASSERT_TRUE(Open(good));
    // Loading normalises the document, so the file is saved once before its bytes are taken;
    // otherwise the comparison at the end could differ for that reason alone.
    ASSERT_TRUE(config_->project()->Save());
    const QByteArray before = FileBytes(good);
    HarloProjectXml* project = config_->project();
    const QString text = config_->document()->toString();

    const QString broken = PathOf("broken.harloe");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO><unclosed></HARLO>", broken, log_, true));
    const QString noRx =
        WriteProject("norx.harloe", "<HARLO><topology><component type=\"TX\"/></topology></HARLO>");
    // The two files fail at different stages: the first is not well-formed XML, the second parses
    // but lacks an RX component.
    for (const QString& bad : {broken, noRx}) {
        EXPECT_FALSE(config_->ReadInputFile(bad));
        // The same pointer is expected, not just an equal project, so code that holds the project
        // across a failed load can go on using it.
        EXPECT_EQ(config_->project(), project);
        EXPECT_EQ(config_->projectFilePath(), good);
        EXPECT_EQ(config_->document()->toString(), text);
        EXPECT_EQ(config_->columnCount(), 3);
    }
    ASSERT_TRUE(config_->project()->Save());
    EXPECT_EQ(FileBytes(good), before);
}

TEST_F(ConfigurationLoadTest, LegacyDocumentWithoutConverterOrWithWrongSuffixFails) {
    // The suffix is checked before conversion: with the same content, a .txt file stops at the
    // suffix, while an .xmle file gets past it and fails in the conversion.
    const QString txt = WriteProject("a.txt", "<VELDRA/>");
    EXPECT_FALSE(config_->ReadInputFile(txt));
    EXPECT_EQ(lines_.last(),
              "ERROR: The file extenstion '" + txt + "' doesn't match the file content.\n");
    const QString xmle = WriteProject("b.xmle", "<VELDRA/>");
    EXPECT_FALSE(config_->ReadInputFile(xmle));
    EXPECT_EQ(lines_.last(), "ERROR: Failed to convert the file '" + xmle + "'.\n");
}

TEST_F(ConfigurationLoadTest, ViewStateSettersAnnounceOnlyChanges) {
    ASSERT_TRUE(Open(WriteProject("link.harloe", kLink)));
    // The spies are created after opening, so the resets sent by the load itself are not counted.
    QSignalSpy resets(config_, &Configuration::DataReset);
    QSignalSpy columns(config_, &Configuration::DefaultColumnChanged);
    QSignalSpy profiles(config_, &Configuration::UserProfileChanged);
    QSignalSpy single(config_, &Configuration::SingleColumnViewOn);
    config_->SetColumnCount(4);
    config_->SetColumnCount(4);
    // The project opens with 3 columns, so the first call changes the count to 4 and the second
    // finds nothing to change.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(config_->document()->documentElement().attribute("columns"), "4");
    config_->SetDefaultColumn(1);
    config_->SetDefaultColumn(2);
    // The default column is 1 after opening, so of the two calls only the change to 2 is
    // announced.
    EXPECT_EQ(columns.count(), 1);
    config_->SetUserProfile(2);
    config_->SetUserProfile(5);
    EXPECT_EQ(profiles.count(), 1);
    config_->SetSingleColumnView(true);
    config_->SetSingleColumnView(false);
    EXPECT_EQ(single.count(), 1);
    // The attribute is changed directly in the document, with no setter involved, so splitCount
    // has to read it from there on demand.
    config_->document()->documentElement().setAttribute("rows", "7");
    EXPECT_EQ(config_->splitCount(), 7);
}

}  // namespace
}  // namespace harlo
