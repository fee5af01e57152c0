/*
 * Turns an adaptor build and a property code into VISA attribute work: getRule picks the one
 * attribute to read, setSteps the ordered list of attributes to write. Both draw on constant
 * tables, with the differences between builds decided in code. Neither calls the VISA library, and
 * an empty result means that the build does not handle the code or value.
 */
#include "visa/VisaProperties.h"

#include <map>

namespace harlo::visa {

namespace {
// Property codes fixed by the Java classes.
const std::map<int, ViAttr> kPlainGet = {
    {0, 0x3FFF0021},          {1, 0x3FFF0022},          {2, 0x3FFF0023},
    {3, 0x3FFF0024},          {4, 0x3FFF0025},          {6, 0x3FFF00B2},
    {7, 0x3FFF00C0},          {8, VI_ATTR_TMO_VALUE},   {104, VI_ATTR_TMO_VALUE},
    {203, VI_ATTR_TMO_VALUE}, {310, VI_ATTR_TMO_VALUE}, {9, 0x3FFF00AF},
    {10, 0x3FFF00AE},         {11, 0x3FFF00B1},         {12, 0x3FFF00BF},
    {13, 0x3FFF00AC},         {206, 0x3FFF00D0},        {207, 0x3FFF00D1},
    {208, 0x3FFF00DE},        {209, 0x3FFF00E8},        {210, 0x3FFF0101},
    {211, 0x3FFF0172},        {212, 0x3FFF0173}};

// Kept apart from kPlainGet because these codes answer only in the Ni build and yield stored =
// false.
const std::map<int, ViAttr> kPxiGet = {
    {300, 0x3FFF0206}, {301, 0x3FFF0205}, {302, 0x3FFF0201}, {303, 0x3FFF0202}, {306, 0x3FFF020A}};

// Codes 9 to 13 and 206 to 212 of kPlainGet are absent here, so setSteps refuses them.
const std::map<int, ViAttr> kPlainSet = {
    {0, 0x3FFF0021},          {1, 0x3FFF0022},         {2, 0x3FFF0023},
    {3, 0x3FFF0024},          {4, 0x3FFF0025},         {6, 0x3FFF00B2},
    {7, 0x3FFF00C0},          {8, VI_ATTR_TMO_VALUE},  {104, VI_ATTR_TMO_VALUE},
    {203, VI_ATTR_TMO_VALUE}, {310, VI_ATTR_TMO_VALUE}};

constexpr int kSoftwareTrigger = 10;
constexpr ViAttrState kSoftwareTriggerId = static_cast<ViAttrState>(-1);

// Widening through a signed 64-bit value keeps the sign: -1 becomes a word of all ones.
ViAttrState state(int value) {
    return static_cast<ViAttrState>(static_cast<std::int64_t>(value));
}
}  // namespace

std::optional<GetRule> getRule(VisaFlavour flavour, int property) {
    // Must come before the table lookup, since kPlainGet also holds 206 and 207 with other
    // attributes.
    if (flavour == VisaFlavour::Tek && property == 206) return GetRule{0x3FFF00AD, true};
    if (flavour == VisaFlavour::Tek && property == 207) return GetRule{0x3FFF00DD, true};
    auto plain = kPlainGet.find(property);
    if (plain != kPlainGet.end()) return GetRule{plain->second, true};
    auto pxi = kPxiGet.find(property);
    if (pxi != kPxiGet.end() && flavour == VisaFlavour::Ni) return GetRule{pxi->second, false};
    return std::nullopt;
}

std::optional<SetSteps> setSteps(VisaFlavour flavour, int property, int value) {
    const bool tek = flavour == VisaFlavour::Tek;
    auto plain = kPlainSet.find(property);
    // Tek can read 310 but not set it; the code then reaches the switch, whose default refuses it.
    if (plain != kPlainSet.end() && !(tek && property == 310)) {
        return SetSteps{{plain->second, state(value)}};
    }
    switch (property) {
        case 5:
            // -1 turns termination off; any other value, such as 13, enables it and then sets that
            // character.
            if (value == -1) return SetSteps{{VI_ATTR_TERMCHAR_EN, 0}, {VI_ATTR_ASRL_END_IN, 0}};
            return SetSteps{{VI_ATTR_TERMCHAR_EN, 1}, {VI_ATTR_TERMCHAR, state(value)}};
        case 100:
        case 200:
            if (value != 0 && value != 1) return std::nullopt;
            if (tek) return SetSteps{{VI_ATTR_SEND_END_EN, state(value)}};
            // The two attributes are opposites: value 0 writes suppress 1 and send 0, value 1 the
            // reverse.
            return SetSteps{{VI_ATTR_SUPPRESS_END_EN, state(value == 0)},
                            {VI_ATTR_SEND_END_EN, state(value == 1)}};
        case 101:
        case 102:
        case 201:
            if (value == -1) return SetSteps{{VI_ATTR_TERMCHAR_EN, 0}};
            return SetSteps{{VI_ATTR_TERMCHAR_EN, 1}, {VI_ATTR_TERMCHAR, state(value)}};
        case 205:
            return SetSteps{
                {VI_ATTR_TRIG_ID, value == kSoftwareTrigger ? kSoftwareTriggerId : state(value)}};
        case 213:
            if (tek) return std::nullopt;
            return SetSteps{{VI_ATTR_SRC_INCREMENT, state(value)},
                            {VI_ATTR_DEST_INCREMENT, state(value)}};
        default:
            return std::nullopt;
    }
}

}  // namespace harlo::visa
