// The property rules and the alias-list scanning, without a library or a Java machine.
#include <gtest/gtest.h>

#include "visa/VisaAliasList.h"
#include "visa/VisaProperties.h"

namespace {

using namespace harlo::visa;

TEST(VisaProperties, GetCodesPerBuild) {
    EXPECT_EQ(0x3FFF00D0u, getRule(VisaFlavour::Ni, 206)->attr);
    // Codes 206 and 207 are also in the common table, so these two lines fail if the Tek
    // exceptions are looked up after it.
    EXPECT_EQ(0x3FFF00AD, getRule(VisaFlavour::Tek, 206)->attr);
    EXPECT_EQ(0x3FFF00DD, getRule(VisaFlavour::Tek, 207)->attr);
    EXPECT_FALSE(getRule(VisaFlavour::Ni, 300)->stored);
    EXPECT_FALSE(getRule(VisaFlavour::Agilent, 300));
    EXPECT_FALSE(getRule(VisaFlavour::Ni, 5));  // the terminator is set only
    // Tek reads code 310 although it refuses to set it; the set side is a case in the next test.
    EXPECT_EQ(VI_ATTR_TMO_VALUE, getRule(VisaFlavour::Tek, 310)->attr);
}

// The step lists are compared as vectors, so the same writes in another order fail. Code 205 with
// value 10 must give an identifier of all ones, while 3 passes through unchanged.
TEST(VisaProperties, SetStepsInOrder) {
    struct Case {
        VisaFlavour flavour;
        int property, value;
        std::optional<SetSteps> steps;
    } cases[] = {
        {VisaFlavour::Ni, 5, -1, SetSteps{{VI_ATTR_TERMCHAR_EN, 0}, {VI_ATTR_ASRL_END_IN, 0}}},
        {VisaFlavour::Ni, 5, 13, SetSteps{{VI_ATTR_TERMCHAR_EN, 1}, {VI_ATTR_TERMCHAR, 13}}},
        {VisaFlavour::Ni, 205, 10, SetSteps{{VI_ATTR_TRIG_ID, ~ViAttrState{0}}}},
        {VisaFlavour::Ni, 205, 3, SetSteps{{VI_ATTR_TRIG_ID, 3}}},
        {VisaFlavour::Ni, 100, 0, SetSteps{{VI_ATTR_SUPPRESS_END_EN, 1}, {VI_ATTR_SEND_END_EN, 0}}},
        {VisaFlavour::Agilent, 200, 1,
         SetSteps{{VI_ATTR_SUPPRESS_END_EN, 0}, {VI_ATTR_SEND_END_EN, 1}}},
        {VisaFlavour::Tek, 100, 0, SetSteps{{VI_ATTR_SEND_END_EN, 0}}},
        {VisaFlavour::Ni, 100, 2, std::nullopt},
        {VisaFlavour::Tek, 310, 5, std::nullopt},
        {VisaFlavour::Tek, 213, 1, std::nullopt},
        {VisaFlavour::Ni, 213, 1,
         SetSteps{{VI_ATTR_SRC_INCREMENT, 1}, {VI_ATTR_DEST_INCREMENT, 1}}},
        {VisaFlavour::Ni, 102, -1, SetSteps{{VI_ATTR_TERMCHAR_EN, 0}}},
        {VisaFlavour::Ni, 9, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.steps, setSteps(c.flavour, c.property, c.value))
            << c.property << " " << c.value;
    }
}

TEST(VisaAliasList, PairsAreScannedOnce) {
    const std::string list = "GPIB0::5::INSTR;scope;ASRL1::INSTR;meter;";
    // The lookup ignores case but returns the alias as the list spells it.
    EXPECT_EQ("scope", aliasForResource(list, "gpib0::5::instr"));
    EXPECT_EQ("ASRL1::INSTR", resourceForAlias(list, "METER"));
    EXPECT_FALSE(aliasForResource(list, "scope"));  // an alias is no resource
    // The last pair counts even without a closing semicolon.
    EXPECT_EQ("GPIB0::5::INSTR", resourceForAlias("GPIB0::5::INSTR;scope", "scope"));
    // The empty alias still takes up its place, so ASRL1::INSTR is read as a resource and not as
    // the alias of the first entry.
    EXPECT_EQ("meter", aliasForResource("GPIB0::5::INSTR;;ASRL1::INSTR;meter", "ASRL1::INSTR"));
    // An empty alias is reported as no alias.
    EXPECT_FALSE(aliasForResource("GPIB0::5::INSTR;;ASRL1::INSTR;meter", "GPIB0::5::INSTR"));
    EXPECT_FALSE(aliasForResource("", "GPIB0::5::INSTR"));
    EXPECT_FALSE(resourceForAlias("GPIB0::5::INSTR", "GPIB0::5::INSTR"));  // half a pair
}

}  // namespace
