/*
 * Checks the kit's own classes without a plug-in or device: byte ownership in buffers, conversion
 * and order in properties, the rules of the name lookup, and error messages seen through their
 * interface. The objects have no public destructor, so each test releases them with destroy,
 * directly or through PropertyList.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streamkit/ByteBuffer.h"
#include "streamkit/MessageInfo.h"
#include "streamkit/Properties.h"
#include "streamkit/PropertyLookup.h"

using instrument::ByteBuffer;
using quendel::interfaces::IPropertyInfo;
using quendel::kit::device::ErrorInfo;
using quendel::kit::device::findScalar;
using quendel::kit::device::TScalarProperty;
using quendel::kit::device::TVectorProperty;

namespace {

// Destroys the properties of a list at the end of a test.
struct PropertyList {
    std::vector<IPropertyInfo*> items;
    // Runs however the test body ends, so a failed check does not leak the properties.
    ~PropertyList() {
        for (IPropertyInfo* p : items) p->destroy();
    }
};

}  // namespace

// A zero count still allocates with new[0], which gives a pointer that delete[] accepts.
TEST(ByteBuffer, EmptyBufferHasNoBytesAndDestroysNormally) {
    auto* buffer = new ByteBuffer(std::uint64_t{0});
    EXPECT_EQ(buffer->getCount(), 0u);
    buffer->destroy();
}

TEST(ByteBuffer, TakesOverTheCallersArray) {
    // Has to come from new[], because destroy ends in delete[]; the test must not release it
    // again.
    auto* bytes = new std::uint8_t[3]{7, 8, 9};
    auto* buffer = new ByteBuffer(bytes, 3);
    EXPECT_EQ(buffer->getData(), bytes);
    EXPECT_EQ(buffer->getCount(), 3u);
    buffer->destroy();
}

// Copies hold bytes of their own: a write through one is not seen through another, and each
// is destroyed on its own (under the sanitizer build a shared block would be a double free).
TEST(ByteBuffer, CopiesOwnTheirBytesAndAreDestroyedEachOnItsOwn) {
    auto* source = new ByteBuffer(new std::uint8_t[4]{1, 2, 3, 4}, 4);
    auto* copy = new ByteBuffer(*source);
    EXPECT_NE(copy->getData(), source->getData());
    EXPECT_EQ(copy->getCount(), 4u);
    EXPECT_EQ(copy->getData()[3], 4);
    copy->getData()[2] = 0x5a;
    EXPECT_EQ(source->getData()[2], 3);

    // Starts with one byte, so the assignment has to bring a new block of four instead of writing
    // into the old one.
    auto* target = new ByteBuffer(new std::uint8_t[1]{9}, 1);
    *target = *source;
    EXPECT_EQ(target->getCount(), 4u);
    EXPECT_NE(target->getData(), source->getData());
    // Changes the source after the assignment; the target still reads 1 if its bytes are its own.
    source->getData()[0] = 0x11;
    EXPECT_EQ(target->getData()[0], 1);
    *target = *target;  // self-assignment keeps the bytes
    EXPECT_EQ(target->getData()[1], 2);

    source->destroy();
    copy->destroy();
    target->destroy();
}

TEST(Properties, BoolVectorTakesNonZeroBytesAsTrue) {
    // The 2 shows that any non-zero byte counts as true, not just 1.
    const std::uint8_t bytes[] = {0, 2, 1};
    auto* property = new TVectorProperty<bool>("flags", bytes, 3);
    EXPECT_STREQ(property->getName(), "flags");
    EXPECT_EQ(property->getValue(), (std::vector<bool>{false, true, true}));
    property->destroy();
}

TEST(Properties, VectorCopiesTheSourceInOrder) {
    const std::string texts[] = {"a", "bc"};
    auto* property = new TVectorProperty<std::string>("names", texts, 2);
    EXPECT_EQ(property->getValue(), (std::vector<std::string>{"a", "bc"}));
    property->destroy();
}

TEST(PropertyLookup, FirstOfTheNameDecidesEvenWhenItIsOfAnotherClass) {
    const double values[] = {1.0, 2.0};
    PropertyList list;
    list.items = {new TScalarProperty<double>("Other", 9.0),
                  new TVectorProperty<double>("DeviceHandle", values, 2),
                  new TScalarProperty<double>("DeviceHandle", 5.0)};
    // The vector comes first under this name. The lookup stops there, finds no scalar and answers
    // -1.0, never reaching the 5.0 behind it.
    EXPECT_EQ(findScalar<double>(list.items, "DeviceHandle", -1.0), -1.0);
    EXPECT_EQ(findScalar<double>(list.items, "Other", -1.0), 9.0);
    // Names are compared with case, so "other" does not find "Other".
    EXPECT_EQ(findScalar<double>(list.items, "other", -1.0), -1.0);
    EXPECT_EQ(findScalar<double>({}, "DeviceHandle", -1.0), -1.0);
}

TEST(PropertyLookup, IntegerPropertyIsNotADouble) {
    PropertyList list;
    list.items = {new TScalarProperty<std::int32_t>("DeviceHandle", 7)};
    // The same property is missed as a double and found as an int32: the lookup does not convert
    // between number types.
    EXPECT_EQ(findScalar<double>(list.items, "DeviceHandle", -1.0), -1.0);
    EXPECT_EQ(findScalar<std::int32_t>(list.items, "DeviceHandle", -1), 7);
}

TEST(Messages, ErrorInfoIsOfTypeError) {
    auto* message = new ErrorInfo("instrument:spi:pluginIOError", "Invalid Handle");
    // Called through the interface, so the virtual overrides are what is tested, and destroy has
    // to delete the full ErrorInfo from there.
    quendel::interfaces::IMessageInfo* info = message;
    EXPECT_STREQ(info->getType(), "error");
    EXPECT_STREQ(info->getId(), "instrument:spi:pluginIOError");
    EXPECT_STREQ(info->getText(), "Invalid Handle");
    info->destroy();
}
