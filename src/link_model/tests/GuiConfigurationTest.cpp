/*
 * Checks how a topology document becomes diagram items and how their visibility follows the user
 * profile and tool scope. readTopology() fills the component registry, attaches parameter, model
 * and composite model records, and also completes the document itself where attributes or defaults
 * are missing. The visibility tests then change the settings in Configuration and ask for an
 * update, since the items are checked only after that call. Both configuration objects are
 * singletons whose state outlives a test, so the fixture resets them before and after each one.
 */
#include "framework/CompositeModelRecord.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"

#include <QGraphicsScene>

#include <gtest/gtest.h>

namespace harlo {
namespace {

// The gaps in this document matter to the tests. The Integrator of TX has no gui_index while that
// of RX has one, m2 has an empty tool scope, m3 and CLK have no parameters, and NONE in the
// component lists names no component here.
constexpr char kTopology[] = R"xml(<HARLO columns="3">
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" xloc="10" yloc="20" user_profile="2" tool_scope="veldra:dovel">
   <param name="Integrator"/>
   <param name="Gain" gui_index="3" user_profile="1"><column no="1" value="g"/></param>
   <model name="m1" tool_scope="veldra"><param name="p" user_profile="2"/></model>
   <model name="m2" tool_scope=""><param name="q" user_profile="1"/></model>
   <model name="m3" tool_scope="veldra"/>
   <model_selection><column no="1" use="m2"/><column no="2" use="m1"/></model_selection>
   <ami><amicomp maxcol="3"><section name="Veldra section"><param name="AMI_Debug" col1="1"/></section>
        <section name="Other section"/></amicomp></ami>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX">
   <param name="Len" gui_index="4" user_profile="3"/>
  </component>
  <component name="CLK" type="CLK_CHANNEL" previous="-1"/>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1" user_profile="7">
   <param name="Integrator" gui_index="5"/>
  </component>
  <composite_model name="shared" component_list="TX,RX,NONE" tool_scope="veldra">
   <use><value_list v2="b" v1="a"/></use>
   <param name="j" user_profile="1"/>
  </composite_model>
  <composite_model name="orphan" component_list="NONE"/>
 </topology>
</HARLO>)xml";

class GuiConfigurationTest : public ::testing::Test {
protected:
    // Clears both singletons before loading the document, so nothing from an earlier test can show
    // up in the registry or the settings.
    void SetUp() override {
        Configuration::ResetInstance();
        gui_->ClearRegistry();
        document_.setContent(QString::fromUtf8(kTopology));
    }
    void TearDown() override {
        // The registry does not own the items; the test frees what it read.
        if (NamedMap<Component>* registry = gui_->componentRegistry())
            qDeleteAll(registry->hash());
        // Has to follow the deletion: the registry holds the pointers needed to free the items,
        // and afterwards those pointers are dangling and must go.
        gui_->ClearRegistry();
        Configuration::ResetInstance();
    }
    // Dereferences the registry, which can be null, so call it only after something has been read.
    Component* Item(const QString& name) { return gui_->componentRegistry()->value(name); }
    // Searches by the name attribute and returns a null element when nothing matches. The result
    // is a handle into document_, so changes made through it change the document.
    QDomElement ComponentElement(const QString& name) {
        QDomNodeList list = document_.elementsByTagName("component");
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i).toElement().attribute("name") == name) return list.item(i).toElement();
        return {};
    }

    GuiConfiguration* gui_ = GuiConfiguration::instance();
    QDomDocument document_;
};

TEST_F(GuiConfigurationTest, ReadsComponentsRecordsAndRegistryKeys) {
    ASSERT_TRUE(gui_->readTopology(document_));
    NamedMap<Component>* registry = gui_->componentRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->name(), "link");
    // TX and CLK are the two components with previous set to -1. DATA_CHANNEL and RX are not among
    // the keys, yet Item() still finds them by name.
    EXPECT_EQ(registry->keys(), QStringList({"TX", "CLK"}));
    Component* tx = Item("TX");
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->typeName(), "TX");
    EXPECT_EQ(tx->pos(), QPointF(10, 20));
    EXPECT_EQ(tx->userProfile(), 2);
    EXPECT_EQ(tx->toolScope(), QStringList({"veldra", "dovel"}));
    // Column 1 of model_selection uses m2 and column 2 uses m1; the selected model is the one of
    // column 1.
    EXPECT_EQ(tx->selectedModel(), "m2");
    EXPECT_EQ(tx->modelSelection().value(2), "m1");
    EXPECT_EQ(tx->params().size(), 2);
    EXPECT_EQ(tx->params().value("Gain")->columnValues().value(1), "g");
    EXPECT_EQ(tx->models().size(), 3);
    // Equality of DOM nodes means the same node, not equal content, so the item refers to the
    // document that was read.
    EXPECT_EQ(tx->domNode(), ComponentElement("TX"));
    EXPECT_EQ(Item("CLK")->toolScope(), QStringList());

    ASSERT_TRUE(tx->compositeModels().contains("shared"));
    // The map holds the records by a base type, so the cast is needed to reach valueList(). TX and
    // RX are both in the component list and must hold the same object, not a copy each.
    auto* shared = dynamic_cast<CompositeModelRecord*>(tx->compositeModels().value("shared").get());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, Item("RX")->compositeModels().value("shared").get()) << "one shared record";
    EXPECT_EQ(shared->valueList().size(), 2);
    EXPECT_TRUE(shared->params().contains("j"));
}

// Reading edits the document: the Integrator of TX gets gui_index 108, while the 5 that RX already
// has is kept.
TEST_F(GuiConfigurationTest, IntegratorGetsGuiIndexOnlyWhenMissing) {
    ASSERT_TRUE(gui_->readTopology(document_));
    auto integrator = [&](const QString& component) {
        return ComponentElement(component).firstChildElement("param");
    };
    EXPECT_EQ(integrator("TX").attribute("gui_index"), "108");
    EXPECT_EQ(integrator("RX").attribute("gui_index"), "5");
}

TEST_F(GuiConfigurationTest, VeldraSectionGetsMissingDefaultsForEveryColumn) {
    ASSERT_TRUE(gui_->readTopology(document_));
    const QDomNodeList sections = document_.elementsByTagName("section");
    const QDomElement veldra = sections.item(0).toElement();
    QMap<QString, QDomElement> params;
    for (QDomElement p = veldra.firstChildElement("param"); !p.isNull();
         p = p.nextSiblingElement("param"))
        params.insert(p.attribute("name"), p);
    // One parameter was there and 23 defaults are added, which makes 24 names. AMI_Debug had only
    // col1 and does not get the other columns, whereas an added parameter gets a value for columns
    // 1 to 3.
    EXPECT_EQ(params.size(), 24);
    EXPECT_EQ(params["AMI_Debug"].attribute("col1"), "1") << "an existing value stays";
    EXPECT_FALSE(params["AMI_Debug"].hasAttribute("col2"));
    const QDomElement eq = params["EQ AMI"];
    for (const char* col : {"col1", "col2", "col3"}) EXPECT_EQ(eq.attribute(col), "NO");
    EXPECT_FALSE(eq.hasAttribute("col4"));
    EXPECT_EQ(params["AMI_Sample_Point"].attribute("col2"), "eye_center");
    EXPECT_FALSE(sections.item(1).hasChildNodes()) << "only the Veldra section is completed";
}

// Without an RX the read returns false, but TX has been registered by then and stays. The
// composite model that lists TX is not attached, since that step comes later.
TEST_F(GuiConfigurationTest, MissingRxStopsBeforeCompositeModels) {
    document_.setContent(QString::fromUtf8(R"(<HARLO><topology name="t">
        <component name="TX" type="TX" previous="-1"/>
        <composite_model name="c" component_list="TX"/></topology></HARLO>)"));
    EXPECT_FALSE(gui_->readTopology(document_));
    ASSERT_NE(Item("TX"), nullptr);
    EXPECT_TRUE(Item("TX")->compositeModels().isEmpty());
    QDomDocument other;
    other.setContent(QStringLiteral("<PROJECT/>"));
    EXPECT_TRUE(gui_->readTopology(other)) << "not a HARLO document: nothing read";
}

TEST_F(GuiConfigurationTest, RereadReplacesRecordsAndAppendsKeyAgain) {
    ASSERT_TRUE(gui_->readTopology(document_));
    Component* tx = Item("TX");
    QDomElement element = ComponentElement("TX");
    // Takes out m1, the first of three models, so the re-read has to drop its record and leave m2
    // and m3.
    element.removeChild(element.firstChildElement("model"));
    element.setAttribute("next", "X");
    gui_->readComponent(element);
    EXPECT_EQ(Item("TX"), tx) << "the same item is re-read";
    EXPECT_EQ(tx->models().size(), 2);
    EXPECT_EQ(tx->next(), "X");
    EXPECT_TRUE(tx->compositeModels().contains("shared")) << "composite models stay";
    // The key is appended on each read of a component with previous -1, so TX is listed twice
    // although there is one item.
    EXPECT_EQ(gui_->componentRegistry()->keys(), QStringList({"TX", "CLK", "TX"}));
}

TEST_F(GuiConfigurationTest, VisibilityFollowsProfileToolAndRecords) {
    ASSERT_TRUE(gui_->readTopology(document_));
    Configuration* config = Configuration::instance();
    config->SetToolScope("veldra");
    struct Case {
        int level;
        bool tx, channel, clk, rx;  // CLK has no parameters: always hidden
    };
    // TX: m1 (veldra, level 2) and m2 (no scope, level 1) are judged, m3 has no parameters.
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, false, false, false},
        {3, true, true, false, false},
        {5, true, true, false, false},
    };
    // TX shows from level 1 through the level 1 parameter of m2, even though its own user_profile
    // is 2. DATA_CHANNEL is hidden at 1 and shown at 3, the level of its parameter Len. RX asks
    // for 7, above the highest level tried.
    for (const Case& c : cases) {
        config->SetUserProfile(c.level);
        gui_->updateAllComponentVisibility();
        EXPECT_EQ(Item("TX")->isVisible(), c.tx) << c.level;
        EXPECT_EQ(Item("DATA_CHANNEL")->isVisible(), c.channel) << c.level;
        EXPECT_EQ(Item("CLK")->isVisible(), c.clk) << "a channel without parameters, " << c.level;
        EXPECT_EQ(Item("RX")->isVisible(), c.rx) << "level 7 is never shown";
    }
    // At level 2 the parameter p of m1 is just within reach and the scope of m1 names the current
    // tool, so m1 is selected. Model m2 passes on level but not on scope.
    config->SetUserProfile(2);
    gui_->updateComponentVisibility(Item("TX"));
    const auto models = Item("TX")->models();
    EXPECT_TRUE(models["m1"]->isSelected());
    EXPECT_FALSE(models["m2"]->isSelected()) << "an empty tool scope is never selected";
    EXPECT_FALSE(models["m3"]->isSelected()) << "no parameters: hidden";
    EXPECT_TRUE(Item("TX")->compositeModels()["shared"]->isSelected());
    // TX lists veldra and dovel, so a third tool hides the whole item whatever its models allow.
    config->SetToolScope("kestr");
    gui_->updateComponentVisibility(Item("TX"));
    EXPECT_FALSE(Item("TX")->isVisible()) << "its own tool scope lacks the tool";
    // A null component has to be accepted without a crash.
    gui_->updateComponentVisibility(nullptr);
}

// T has neither models nor parameters, and of the levels 0 to 5 only 5 shows it. A channel without
// parameters differs: CLK above stays hidden at level 5 too.
TEST_F(GuiConfigurationTest, TxWithoutModelsShowsOnlyAtLevelFive) {
    document_.setContent(QString::fromUtf8(
        R"(<HARLO><topology><component name="T" type="TX"/><component name="R" type="RX"/></topology></HARLO>)"));
    ASSERT_TRUE(gui_->readTopology(document_));
    for (int level = 0; level <= 5; ++level) {
        Configuration::instance()->SetUserProfile(level);
        gui_->updateComponentVisibility(Item("T"));
        EXPECT_EQ(Item("T")->isVisible(), level == 5) << level;
    }
}

}  // namespace
}  // namespace harlo
