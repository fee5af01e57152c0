/*
 * Checks how settings groups and parameter records are read from a project document, when they are
 * visible, and how the small containers behind them behave. The fixture tests drive config_: they
 * read a project or a document fragment, set tool scope, user level or simulation methods, and
 * then look at the groups and records. The remaining tests need no configuration and try the DOM
 * search helpers, NamedMap and CompositeModelRecord directly.
 */
#include "framework/CompositeModelRecord.h"
#include "framework/NamedMap.h"
#include "framework/ParamHelpers.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/ProjectTestSupport.h"

#include <QVariant>

namespace harlo {
namespace {

using testing_support::kLink;

class SettingsGroupsTest : public testing_support::ConfigurationTest {};

TEST_F(SettingsGroupsTest, ToolScopeShowsTheGroupForItsToolsOnly) {
    ASSERT_TRUE(config_->ReadInputFile(WriteProject("link.harloe", kLink)));
    // Level 3 is high enough for the group's param, so in the loop the tool scope alone decides
    // what shows.
    config_->SetUserProfile(3);
    struct Case {
        QString tool;
        bool empirical;
        bool outputs;
    };
    // empirical has tool_scope "A:B"; outputs has none, i.e. the one empty tool.
    const Case cases[] = {{"A", true, false},
                          {"B", true, false},
                          {"C", false, false},
                          {"a", false, false},
                          {"", false, true}};
    // Scope and level are inputs only; the visibility is read after ApplyUserProfileToSettings has
    // worked it out from both. The lower-case "a" finds no match, so tool names are compared with
    // case.
    for (const Case& c : cases) {
        config_->SetToolScope(c.tool);
        config_->ApplyUserProfileToSettings();
        EXPECT_EQ(config_->empiricalSettings()->isVisible(), c.empirical) << c.tool.toStdString();
        EXPECT_EQ(config_->outputSettings()->isVisible(), c.outputs) << c.tool.toStdString();
    }
    // The one param of the group needs level 3: at level 2 the group hides even for tool A.
    config_->SetToolScope("A");
    config_->SetUserProfile(2);
    config_->ApplyUserProfileToSettings();
    EXPECT_FALSE(config_->empiricalSettings()->isVisible());
    // The param is hidden along with its group, which then has nothing left to show.
    EXPECT_FALSE(config_->empiricalSettings()->params().value("Gain")->isVisible());
}

TEST_F(SettingsGroupsTest, RecordsReadColumnsAndValueLists) {
    // Two columns carry the number 1, and the value attributes are deliberately out of numerical
    // order.
    const QDomDocument document = testing_support::DocumentOf(
        "<param name=\"P\" user_profile=\"x\"><column no=\"1\" value=\"a\"/><column no=\"1\" "
        "value=\"b\"/><value_list value2=\"none\" value10=\"x\" value1=\"other\"/></param>");
    ParamRecord record("P", 0);
    config_->ReadParamColumns(&record, document.documentElement());
    // The second column with number 1 replaces the first, so "b" wins over "a".
    EXPECT_EQ(record.columnValues().value(1), "b");
    // Reads the same element under another name, since the name alone changes which values are
    // offered.
    ParamRecord fullEq("FullEQ type", 0);
    config_->ReadParamColumns(&fullEq, document.documentElement());
    // Defaults: analytical clocking and analytical signaling.
    EXPECT_EQ(record.valueList(), QStringList{"x"});
    // The order follows the attribute names sorted as text: value1, value10, value2, which gives
    // other, x, none. Under the analytical defaults, record P offers only x, while this one keeps
    // the full list.
    EXPECT_EQ(fullEq.valueList(), (QStringList{"other", "x", "none"}));
    QObject source;
    source.setProperty("clocking", QStringLiteral("analytical"));
    source.setProperty("signaling", QStringLiteral("empirical"));
    // The document needs an existing column for the clocking method, whose "x" the sync then
    // overwrites.
    config_->document()->setContent(QStringLiteral(
        "<HARLO><settings><simulation><param name=\"Clocking simulation method\"><column no=\"1\" "
        "value=\"x\"/></param></simulation></settings></HARLO>"));
    config_->SyncSimulationMethods(&source, false);
    // P was not read again, yet it now offers the full list, because signaling is no longer
    // analytical.
    EXPECT_EQ(record.valueList(), (QStringList{"other", "x", "none"}));
    // The two firstChildElement calls step from the root to settings and on to simulation.
    EXPECT_EQ(FindColumnElement(
                  config_->document()->documentElement().firstChildElement().firstChildElement(),
                  "Clocking simulation method", 1)
                  .attribute("value"),
              "analytical");
}

TEST_F(SettingsGroupsTest, RereadingReplacesTheGroups) {
    ASSERT_TRUE(config_->ReadInputFile(WriteProject("link.harloe", kLink)));
    const SettingsGroup* before = config_->simulationSettings();
    EXPECT_EQ(before->params().size(), 2);
    // Reading the same settings twice has to leave 2 params, not 4. The group is fetched anew
    // afterwards instead of through the earlier pointer.
    config_->ReadSettings(config_->document()->documentElement());
    EXPECT_EQ(config_->simulationSettings()->params().size(), 2);
    EXPECT_EQ(config_->simulationSettings()->toolScope(), QStringList{"veldra"});
}

TEST(ParamHelpersTest, ColumnsOwnersAndReferences) {
    const QDomDocument document = testing_support::DocumentOf(
        "<HARLO><component name=\"c\"><model><param name=\"p\"><column no=\"2\"/></param>"
        "<param name=\"p\"><column no=\"1\" value=\"second\"/></param></model></component>"
        "<settings><param name=\"s\"/></settings></HARLO>");
    const QDomElement model = document.elementsByTagName("model").item(0).toElement();
    // The first param named p has only column 2, so the search has to go on to the next param of
    // that name.
    EXPECT_EQ(FindColumnElement(model, "p", 1).attribute("value"), "second");
    EXPECT_TRUE(FindColumnElement(QDomNode(), "p", 1).isNull());
    EXPECT_EQ(FindOwningComponent(model).toElement().attribute("name"), "c");
    // The search looks above the node, so a component is not its own owner.
    EXPECT_TRUE(FindOwningComponent(document.elementsByTagName("component").item(0)).isNull());
    // In document order the third param is s, which sits under settings with no component above
    // it.
    EXPECT_TRUE(FindOwningComponent(document.elementsByTagName("param").item(2)).isNull());
    // A name without its closing percent sign is no reference.
    EXPECT_FALSE(ContainsVariableReference("%HARLO_INSTALL_DIR"));
    EXPECT_TRUE(ContainsVariableReference("%HARLO_INSTALL_DIR%"));
    EXPECT_FALSE(ContainsVariableReference("plain"));
}

TEST(RecordsTest, NamedMapAndCompositeModel) {
    int a = 1;
    int b = 2;
    NamedMap<int> map("components");
    // The map holds addresses of local variables, so it must not delete its values. The second
    // insert under the same key replaces the first.
    map.insert("x", &a);
    map.insert("x", &b);
    map.appendKey("x");
    EXPECT_EQ(map.value("x"), &b);
    // Values and key list are kept apart: after the removal the value is gone, but the key is
    // still listed.
    map.remove("x");
    EXPECT_EQ(map.value("x"), nullptr);
    EXPECT_EQ(map.keys(), QStringList{"x"});
    CompositeModelRecord composite("m", "A:");
    // The part after the colon is kept as an empty tool name, so "A:" covers both A and the case
    // of no tool.
    EXPECT_EQ(composite.toolScope(), (QStringList{"A", ""}));
    composite.insert("p", new ParamRecord("p", 1));
    composite.insert("p", new ParamRecord("p", 2));  // the first is deleted, not leaked
    EXPECT_EQ(composite.params().value("p")->userProfile(), 2);
    composite.setValueList({"on", "off"});
    EXPECT_EQ(composite.valueList(), (QStringList{"on", "off"}));
}

}  // namespace
}  // namespace harlo
