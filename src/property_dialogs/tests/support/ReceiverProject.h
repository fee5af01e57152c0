#pragma once

namespace harlo {
namespace testing_support {

// A link of a transmitter, a main data channel, a receiver carrying every parameter its dialog
// binds, and two repeaters. %1 is the clocking method.
inline const char kReceiverProject[] = R"xml(<HARLO columns="2" rows="1">
 <environment veldra_workdir="work"/>
 <settings>
  <simulation tool_scope="veldra">
   <param name="Clocking simulation method"><column no="1" value="%1"/></param>
   <param name="Signaling simulation method"><column no="1" value="analytical"/></param>
   <param name="Impulse response step size" gui_index="18"><column no="1" value="1e-12"/></param>
   <param name="Steps per UI" gui_index="19"><column no="1" value="100"/></param>
  </simulation>
 </settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" tool_scope=""/>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX">
   <param name="Data channel file or S-parameter synthesis" display="DATA_CHANNEL|Data channel type" gui_index="10"><value_list a="Channel file" b="S-parameter synthesis"/><column no="1" value="S-parameter synthesis"/></param>
  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1">
   <param name="Term L" gui_index="70"><column no="1" value="1n"/></param>
   <param name="Term R" gui_index="71"><column no="1" value="50"/></param>
   <param name="Term C" gui_index="72"><column no="1" value="100f"/></param>
   <param name="CTLE mode" gui_index="80"><column no="1" value="pole/zero"/></param>
   <param name="CTLE file" gui_index="81"><column no="1" value=""/></param>
   <param name="CTLE GBW" gui_index="82"><column no="1" value="2.5e10"/></param>
   <param name="CTLE zero" gui_index="83"><column no="1" value="[1e9 5e8 4e9]"/></param>
   <param name="CTLE gain" gui_index="84"><column no="1" value="[0.1 0.1 0.5]"/></param>
   <param name="CTLE BW" gui_index="85"><column no="1" value="[2e10 1e9 3e10]"/></param>
   <param name="CTLE peaking" gui_index="86"><column no="1" value=""/></param>
   <param name="CTLE kind" gui_index="87"><value_list a="analytical" b="none" c="other"/><column no="1" value="analytical"/></param>
   <param name="AGC enable" gui_index="90"><column no="1" value="enable"/></param>
   <param name="AGC range" gui_index="91"><column no="1" value="[0.5 2]"/></param>
   <param name="AGC type" gui_index="92"><value_list a="analytical" b="Palvo" c="other" d="none"/><column no="1" value="analytical"/></param>
   <param name="Rx Vref" gui_index="93"><column no="1" value="0"/></param>
   <param name="RX AMI" gui_index="94"><column no="1" value="rx.so,rx.ami,Empirical AGC AMI col 1"/></param>
   <param name="Tap number" gui_index="100"><column no="1" value="4"/></param>
   <param name="Tap placement" gui_index="101"><column no="1" value="[1:4]"/></param>
   <param name="DFE adaptation" gui_index="102"><column no="1" value="coefficient magnitude"/></param>
   <param name="Coefficients" gui_index="103"><column no="1" value="[0.1 0.05]"/></param>
   <param name="Precision" gui_index="104"><column no="1" value="8"/></param>
   <param name="Tap bounds" gui_index="105"><column no="1" value="0.5"/></param>
   <param name="DFE type" gui_index="106"><value_list a="analytical" b="Palvo" c="other" d="none"/><column no="1" value="analytical"/></param>
   <param name="Integrator" gui_index="108"><column no="1" value="disable"/></param>
   <param name="Rx bi-modal jitter" gui_index="120" inherent="false"><column no="1" value="0" custom="0" inherent="0"/></param>
   <param name="Rx uniform jitter" gui_index="121" inherent="false"><column no="1" value="2e-12" custom="2e-12" inherent="0"/></param>
   <param name="Rx random jitter" gui_index="122" inherent="false"><column no="1" value="0.01*UI" custom="0.01*UI" inherent="1e-12"/></param>
   <param name="Rx DCD jitter" gui_index="123" inherent="false"><column no="1" value="0" custom="0" inherent="0"/></param>
   <param name="Rx jitter PDF file" gui_index="124"><column no="1" value=""/></param>
   <param name="Uniform noise" gui_index="130"><column no="1" value="0.001"/></param>
   <param name="Gaussian noise" gui_index="131"><column no="1" value="0.002"/></param>
   <param name="Bimodal noise" gui_index="132"><column no="1" value=""/></param>
   <param name="Sampling method" gui_index="140"><value_list a="analytical" b="empirical" c="hybrid"/><column no="1" value="analytical"/></param>
   <param name="Sampling engine" gui_index="141"><column no="1" value="EQ_MM"/></param>
   <param name="FullEQ type" gui_index="162"><column no="1" value=""/></param>
   <param name="FullEQ" gui_index="163"><column no="1" value="rho.so,rho.ami,Analytical FullEQ AMI col 1"/></param>
   <param name="H1/H0" gui_index="403"><column no="1" value="0.3"/></param>
  </component>
  <component name="REP1" type="REPEATER" previous="-1" next="-1">
   <param name="Repeater AMI" gui_index="157"><column no="1" value="first.so,first.ami,Empirical RRR2 AMI col 1"/></param>
   <param name="Rep Rx R" gui_index="71"><column no="1" value="45"/></param>
  </component>
  <component name="REP2" type="REPEATER" previous="-1" next="-1">
   <param name="Repeater AMI" gui_index="157"><column no="1" value="second.so,second.ami,Empirical RRR2 AMI col 1"/></param>
   <param name="Rep Rx R" gui_index="71"><column no="1" value="55"/></param>
   <param name="Rep Tx V" gui_index="12"><column no="1" value="0.8"/></param>
  </component>
 </topology>
</HARLO>)xml";

}  // namespace testing_support
}  // namespace harlo
