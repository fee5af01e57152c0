#pragma once

namespace harlo {
namespace testing_support {

// A transmitter with circuit, equaliser, AMI and jitter parameters and the settings they read:
// a 100 ps unit interval (18 times 19) and the adaptation engine (164).
inline const char kTxLinkProject[] = R"xml(<HARLO columns="2" rows="1">
 <environment veldra_workdir="work"/>
 <settings>
  <simulation tool_scope="veldra">
   <param name="Clocking simulation method"><column no="1" value="analytical"/></param>
   <param name="Signaling simulation method"><column no="1" value="analytical"/></param>
   <param name="Bit period" gui_index="18"><column no="1" value="1/10e9"/></param>
   <param name="Bit period scale" gui_index="19"><column no="1" value="1"/></param>
   <param name="Adaptation optimization engine" gui_index="164"><column no="1" value="Coordinate Descent"/></param>
  </simulation>
 </settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" tool_scope="">
   <param name="Tx output mode" gui_index="11"><column no="1" value="voltage mode"/></param>
   <param name="Tx amplitude" gui_index="12"><column no="1" value="0.8"/></param>
   <param name="Tx R" gui_index="14"><column no="1" value="50"/></param>
   <param name="Tx C" gui_index="15"><column no="1" value="1e-12"/></param>
   <param name="Tx L" gui_index="13"><column no="1" value="1e-9"/></param>
   <param name="Tx rise/fall time" gui_index="73"><column no="1" value="20e-12"/></param>
   <param name="Coding" gui_index="20"><column no="1" value="disable"/></param>
   <param name="Bit stream file" gui_index="21"><column no="1" value=""/></param>
   <param name="Tx LE adaptive" gui_index="30"><column no="1" value="disable"/></param>
   <param name="Tx LE placement" gui_index="31"><column no="1" value="[-1 1]"/></param>
   <param name="Tx LE precision" gui_index="32"><column no="1" value="6"/></param>
   <param name="Tx LE tap bound" gui_index="33"><column no="1" value=""/></param>
   <param name="Tx LE starting coefficients" gui_index="34"><column no="1" value="[-0.1 -0.2]"/></param>
   <param name="Tx LE sweep values" gui_index="401"><column no="1" value=""/></param>
   <param name="Tx LE taps" gui_index="402"><column no="1" value="[-0.1 -0.2]"/></param>
   <param name="Tx model" gui_index="150"><column no="1" value="analytical"/></param>
   <param name="Tx AMI component" gui_index="151"><column no="1" value="tx.so,tx.ami,Empirical TXLE AMI col 1"/></param>
   <param name="Tx bi-modal jitter" gui_index="40" inherent="false"><column no="1" value="0" custom="0" inherent="0"/></param>
   <param name="Tx uniform jitter" gui_index="41" inherent="false"><column no="1" value="0" custom="0" inherent="2e-12"/></param>
   <param name="Tx random jitter" gui_index="42" inherent="false"><column no="1" value="1e-12" custom="1e-12" inherent="0.5e-12"/></param>
   <param name="Tx DCD jitter" gui_index="43" inherent="false"><column no="1" value="0" custom="0" inherent="0"/></param>
   <param name="Tx jitter PDF file" gui_index="44"><column no="1" value=""/></param>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX">
   <param name="Tx circuit origin" gui_index="10"><column no="1" value="S-parameter synthesis"/></param>
  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1">
   <param name="Termination" gui_index="50"><column no="1" value="50"/></param>
  </component>
 </topology>
</HARLO>)xml";

}  // namespace testing_support
}  // namespace harlo
