#pragma once

namespace harlo {
namespace testing_support {

// A link with a transmitter whose parameters cover the binding kinds, a main and an indexed
// data channel, a receiver, a jitter transfer component and three composite models.
inline const char kLinkProject[] = R"xml(<HARLO columns="3" rows="1">
 <environment veldra_workdir="work"/>
 <settings>
  <simulation tool_scope="veldra">
   <param name="Clocking simulation method"><column no="1" value="analytical"/></param>
   <param name="Signaling simulation method"><column no="1" value="analytical"/></param>
  </simulation>
 </settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" tool_scope="">
   <model name="ideal" tool_scope="veldra"><param name="Rise time" gui_index="40"><column no="1" value="20p"/></param></model>
   <model name="circuit" tool_scope="veldra"><param name="Driver file" gui_index="41"><column no="1" value="drv.sp"/></param></model>
   <model_selection><column no="1" use="ideal"/><column no="2" use="circuit"/></model_selection>
   <param name="Coding" display="TX|Coding" gui_index="20"><column no="1" value="disable"/></param>
   <param name="Bit stream file" display="TX|Bit stream file" gui_index="21" source="prbs"><column no="1" value=""/></param>
   <param name="Data rate" gui_index="82" source="rate_table"><column no="1" value="10e9"/></param>
   <param name="Bandwidths" gui_index="83"><column no="1" value=""/></param>
   <param name="Jitter window" gui_index="140"><column no="1" value=""/></param>
   <param name="Pre-shoot window" gui_index="141"><column no="1" value=""/></param>
   <param name="Output swing" display="TX|Output swing (mV)" gui_index="30"><column no="1" value="800"/><column no="2" value="900"/><column no="3" value="1000"/></param>
   <param name="Pattern kind" gui_index="32" user_profile=""><value_list a="nrz" b="pam4" c="pam8"/><column no="1" value="nrz"/></param>
   <param name="Hidden level" gui_index="31" user_profile="1"><column no="1" value="x"/></param>
   <param name="Zero level" gui_index="33" user_profile="0"><column no="1" value="z"/></param>
   <param name="Tx LE tap coefficients" gui_index="34"><column no="1" value="0 1 0"/></param>
   <param name="Model output" gui_index="350" filetypes="SPICE files (*.sp)"><column no="1" value="out.sp"/></param>
   <param name="Model folder" gui_index="36" filetypes="none"><column no="1" value="models"/></param>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX">
   <param name="Data channel file or S-parameter synthesis" display="DATA_CHANNEL|Data channel type" gui_index="10"><value_list a="file" b="synthesis"/><column no="1" value="file"/></param>
   <param name="Data insertion loss file path" gui_index="76"><column no="1" value="loss.s4p"/></param>
   <param name="Data File type" gui_index="77"><column no="1" value=""/></param>
   <param name="Data Response type" gui_index="78"><column no="1" value=""/></param>
  </component>
  <component name="DATA_CHANNEL2" type="DATA_CHANNEL" previous="-1" next="-1">
   <param name="Data channel file or S-parameter synthesis" display="DATA_CHANNEL2|Data channel type" gui_index="10"><column no="1" value="file"/></param>
  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1">
   <param name="Termination" display="RX|Termination" gui_index="50"><column no="1" value="50"/></param>
   <param name="CDR kind" display="RX|CDR kind" gui_index="51"><value_list a="Palvo" b="Bang" c="Linear"/><column no="1" value="Bang"/></param>
  </component>
  <component name="JTF" type="JITTER_TF" previous="-1" next="-1" inargs="fc,order,gain" invals="1e6,2"/>
  <composite_model name="Control loops" component_list="RX" tool_scope="veldra">
   <use><value_list a="enable" b="disable"/><column no="1" value="disable"/></use>
   <param name="Loop gain" gui_index="60"><column no="1" value="0.5"/></param>
  </composite_model>
  <composite_model name="Equaliser" component_list="TX,RX" tool_scope="veldra">
   <use><value_list a="enable" b="disable"/><column no="1" value="enable"/><column no="2" value="disable"/><column no="3" value="enable"/></use>
   <param name="Taps" gui_index="61"><column no="1" value="3"/></param>
  </composite_model>
  <composite_model name="Receiver only" component_list="RX" tool_scope="veldra">
   <use><column no="1" value="enable"/></use>
   <param name="Offset" gui_index="62"><column no="1" value="0"/></param>
  </composite_model>
 </topology>
</HARLO>)xml";

}  // namespace testing_support
}  // namespace harlo
