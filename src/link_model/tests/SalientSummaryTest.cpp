/*
 * Checks the label text that salientDataSummary() gives to each component of a small project. The
 * fixture opens the XML project, reads its topology into the registry of the shared
 * GuiConfiguration and puts the resulting items in a scene. The tests then change the default
 * column, an attribute or a parameter, run the summary and compare labelText(). GuiConfiguration
 * outlives a test, so setup and teardown both clear its registry.
 */
#include "framework/tests/ConfigurationTestSupport.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"

#include <QGraphicsScene>

namespace harlo {
namespace {

// The components differ in what they lack: DATA_CHANNEL has no label, DATA_CHANNEL2 no
// salient_data, BUF no parameter with its listed index 14, and QUIET neither label nor list. Rate
// has a value in column 1 only, while Unit has one in both.
constexpr char kProject[] = R"xml(<HARLO columns="2" rows="1">
 <topology name="link">
  <component name="TX" type="TX" previous="-1" label="Driver" salient_data="1,2">
   <param name="Rate" gui_index="1"><column no="1" value="2"/></param>
   <param name="Unit" gui_index="2"><column no="1" value="5e-12"/><column no="2" value="1e-12"/></param>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" salient_data="14">
   <param name="XTalk" gui_index="14"><column no="1" value=""/></param>
  </component>
  <component name="RX" type="RX" label="Rcv" salient_data="11,12,13">
   <param name="DFE mode" gui_index="11"><column no="1" value="tap placement"/></param>
   <param name="Enable" gui_index="12"><column no="1" value="enable"/></param>
   <param name="CTLE mode" gui_index="13"><column no="1" value="none"/></param>
  </component>
  <component name="DATA_CHANNEL2" type="DATA_CHANNEL" label="Post">
   <param name="Count" gui_index="0"><column no="1" value="4"/></param>
  </component>
  <component name="BUF" type="BUF" label="Plain" salient_data="14"/>
  <component name="QUIET" type="BUF"/>
 </topology>
</HARLO>)xml";

class SalientSummaryTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(Open(WriteProject("link.harloe", kProject)));
        gui_->ClearRegistry();
        ASSERT_TRUE(gui_->readTopology(*config_->document()));
        // addItem() hands each item to the scene, which deletes it when the fixture is destroyed.
        for (Component* item : gui_->componentRegistry()->hash()) scene_.addItem(item);
        gui_->setScene(&scene_);
    }
    void TearDown() override {
        // The scene dies with the fixture, so the longer-lived GuiConfiguration must let go of it
        // first.
        gui_->setScene(nullptr);
        gui_->ClearRegistry();  // the scene owns and frees the items
        ConfigurationTest::TearDown();
    }
    QString Label(const QString& name) {
        return gui_->componentRegistry()->value(name)->labelText();
    }

    GuiConfiguration* gui_ = GuiConfiguration::instance();
    QGraphicsScene scene_;
};

TEST_F(SalientSummaryTest, LinesByComponentName) {
    gui_->salientDataSummary();
    EXPECT_EQ(Label("TX"), "Driver\nUI = 10 ps\n");  // 2 * 5e-12 s * 1e12 ps/s
    EXPECT_EQ(Label("DATA_CHANNEL"), "XTalk channels = 0\n") << "an empty value shows 0";
    EXPECT_EQ(Label("RX"), "Rcv\nDFE = Enabled\nCTLE = Disabled\n") << "value 2 shows nowhere";
    EXPECT_EQ(Label("DATA_CHANNEL2"), "Post\nXTalk channels = 4\n") << "GUI index 0 without list";
    EXPECT_EQ(Label("BUF"), "Plain\n");
    EXPECT_EQ(Label("QUIET"), "") << "neither label nor salient data: left alone";
}

TEST_F(SalientSummaryTest, ValuesFollowTheDefaultColumn) {
    config_->SetDefaultColumn(2);
    gui_->salientDataSummary();
    EXPECT_EQ(Label("TX"), "Driver\nUI = 2 ps\n");  // rate inherited from column 1: 2 * 1e-12 s
}

TEST_F(SalientSummaryTest, RxOtherCountsOnlyForEmpiricalSignalingWithAnalyticalClocking) {
    QDomElement rx = gui_->componentRegistry()->value("RX")->domNode().toElement();
    // A QDomElement is a handle to the shared node, so this edits the project that the summary
    // reads. The repeated indexes add no lines to the expected text.
    rx.setAttribute("salient_data", "11,12,13,11,12,11");
    config_->SetParamValue("other", 11, "RX");
    gui_->salientDataSummary();
    EXPECT_EQ(Label("RX"), "Rcv\nDFE = Disabled\nCTLE = Disabled\n") << "analytical signaling";
}

TEST_F(SalientSummaryTest, TxWithoutTwoNumbersHasNoUiLine) {
    QDomElement tx = gui_->componentRegistry()->value("TX")->domNode().toElement();
    // With one index there is no second factor for the product.
    tx.setAttribute("salient_data", "1");
    gui_->salientDataSummary();
    EXPECT_EQ(Label("TX"), "Driver\n");
    tx.setAttribute("salient_data", "1,2");
    config_->SetParamValue("alert('x')", 1, "");
    gui_->salientDataSummary();
    EXPECT_EQ(Label("TX"), "Driver\n") << "a value is never run as a script";
}

}  // namespace
}  // namespace harlo
