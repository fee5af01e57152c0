#pragma once

#include "framework/Logger.h"
#include "framework/TreeDataAccessorLegacyDom.h"

#include <QDomDocument>
#include <QStringList>

#include <memory>

namespace harlo::testing {

// A small link: three transmitters that share GUI index 5 (TX1 before TX10 before TX(1)),
// a receiver with two models and a model selection, a composite model shared by TX1 and RX,
// and one settings param.
inline const char kLinkProject[] = R"xml(<HARLO columns="4" rows="2">
 <settings>
  <simulation tool_scope="veldra">
   <param name="Clocking simulation method" gui_index="7"><column no="1" value="analytical"/></param>
  </simulation>
 </settings>
 <topology name="link">
  <component name="TX1" type="TX" user_profile="2">
   <param name="Swing" display="Output swing" gui_index="5" user_profile="3"><column no="1" value="a1"/><column no="3" value="a3"/><value_list v1="0.8" v2="1.0"/></param>
   <param name="Rise" gui_index="6"/>
  </component>
  <component name="TX10" type="TX">
   <param name="Swing" gui_index="5"><column no="1" value="b1"/></param>
  </component>
  <component name="TX(1)" type="TX">
   <param name="Swing" gui_index="5"><column no="1" value="c1"/></param>
  </component>
  <component name="RX" type="RX">
   <param name="Gain" gui_index="9"><column no="1" value="g1"/></param>
   <model name="ctle"><param name="Pole" gui_index="11"><column no="1" value="p1"/></param></model>
   <model name="dfe"><param name="Taps" gui_index="12"/></model>
   <model_selection name="RX model"><column no="1" use="ctle"/><column no="3" use="dfe"/></model_selection>
  </component>
  <composite_model name="shared" component_list="TX1,RX">
   <param name="Jitter" gui_index="20"><column no="1" value="j1"/></param>
  </composite_model>
 </topology>
</HARLO>)xml";

inline QDomDocument MakeDocument(const char* xml) {
    QDomDocument document;
    document.setContent(QString::fromUtf8(xml));
    return document;
}

// An accessor over a document with its log lines collected.
struct AccessorFixture {
    explicit AccessorFixture(const char* xml = kLinkProject)
        : document(MakeDocument(xml)),
          accessor(document, std::make_shared<StringListPrefixLogger>(5, &log)) {}

    QString Value(int guiIndex, const QString& component, int column) const {
        return TreeDataAccessorLegacyDom::ReadNodeColumnValue(
            accessor.FindParamNode(guiIndex, component), column, false);
    }

    QStringList log;
    QDomDocument document;
    TreeDataAccessorLegacyDom accessor;
};

}  // namespace harlo::testing
