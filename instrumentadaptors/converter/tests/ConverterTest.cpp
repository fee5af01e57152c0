// The converter plug-in loaded by file name and driven through the framework's interface, with
// host arrays made by the host's stand-in.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ElfSymbols.h"
#include "quendel/interfaces/converter/IConverter.h"
#include "streamkit/ByteBuffer.h"
#include "streamkit/Properties.h"
#include "zorvic/Array.h"
#include "zorvic/CallFrame.h"
#include "zorvic/Host.h"

using quendel::interfaces::IPropertyInfo;
using quendel::interfaces::converter::IConverter;
using quendel::kit::device::TScalarProperty;
using quendel::kit::device::TVectorProperty;
using zorvic::Array;

namespace {

// Closes the plug-in when library_ is destroyed. A unique_ptr does not call its deleter for null,
// so a failed dlopen leads to no dlclose.
struct Closer {
    void operator()(void* handle) const { dlclose(handle); }
};

// Properties are given back through their own destroy instead of a delete in the test, since they
// were allocated inside the plug-in.
struct DestroyProperty {
    void operator()(IPropertyInfo* p) const { p->destroy(); }
};
using OwnedProperty = std::unique_ptr<IPropertyInfo, DestroyProperty>;

// Loads the plug-in and creates a new converter for each test. TearDown destroys the converter
// while library_ is still open, because the code of destroy lives in that library; the handle is
// closed later, with the fixture's members.
class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved function fail here, at load, and not in the middle of a
        // test; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
        library_.reset(dlopen(TQSPICONVERTER_PATH, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(library_) << dlerror();
        // The entry has C linkage, so it is found by its plain name without C++ mangling.
        auto create = reinterpret_cast<quendel::interfaces::converter::CreateConverterFunction>(
            dlsym(library_.get(), "createConverter"));
        ASSERT_NE(create, nullptr);
        ASSERT_TRUE(create(&converter_));
        ASSERT_NE(converter_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no converter
        // yet.
        if (converter_) converter_->destroy();
    }

    // Takes ownership of the result; a null answer becomes an empty OwnedProperty, which is
    // destroyed without a call.
    OwnedProperty property(const char* name, const Array& array) {
        return OwnedProperty(converter_->toProperty(name, &array));
    }

    // Copies the values byte for byte, in storage order. T must have the element size of classId,
    // and there must be no more values than dims has room for, as neither is checked.
    template <typename T>
    static std::unique_ptr<Array> filled(zvClassID classId, std::vector<size_t> dims,
                                         const std::vector<T>& values) {
        auto array = Array::numeric(classId, std::move(dims));
        std::memcpy(array->realData(), values.data(), values.size() * sizeof(T));
        return array;
    }

    // The frame is constructed from host_, so host_ must be declared first; it then also outlives
    // the frame.
    zorvic::Host host_;
    zorvic::CallFrame frame_{host_};
    std::unique_ptr<void, Closer> library_;
    IConverter* converter_ = nullptr;
};

}  // namespace

// Guards the plug-in's visible surface: a symbol outside the short list below fails by name, so a
// helper that loses its hidden visibility is noticed.
TEST_F(Converter, ExportsOnlyItsEntryTheBufferAndItsData) {
    std::string error;
    std::vector<std::string> symbols =
        zvx_test::exportedDefinedSymbols(TQSPICONVERTER_PATH, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (const std::string& symbol : symbols) {
        // The mangled fragment carries the length of each name, so it matches the members and type
        // data of instrument::ByteBuffer.
        bool allowed = symbol == "createConverter" || symbol == "tqspiconverter_version" ||
                       symbol == "tqspiconverter_build_date" ||
                       symbol.find("10instrument10ByteBuffer") != std::string::npos;
        EXPECT_TRUE(allowed) << symbol;
    }
    // The loop alone would also pass if ByteBuffer were not exported, so its vtable is looked for
    // by name.
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), "_ZTVN10instrument10ByteBufferE"),
              symbols.end());
    // dlsym gives the address of the variable, which is itself a pointer to text; hence the two
    // levels and the dereference below.
    auto version = static_cast<const char* const*>(dlsym(library_.get(), "tqspiconverter_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(*version, HARLO_ADAPTOR_VERSION);
    EXPECT_EQ(converter_->getHostKind(), 2);
    EXPECT_EQ(converter_->getBufferKind(), 2);
    EXPECT_EQ(converter_->propertyToHost(nullptr), nullptr);
    EXPECT_EQ(converter_->messageToHost(nullptr), nullptr);
}

TEST_F(Converter, DoubleScalarBecomesTheDeviceHandleProperty) {
    auto value = Array::doubleScalar(42.0);
    OwnedProperty made = property("DeviceHandle", *value);
    // The cast to the exact property type is the real check of the element type; comparing values
    // alone would not tell double from float.
    auto* scalar = dynamic_cast<TScalarProperty<double>*>(made.get());
    ASSERT_NE(scalar, nullptr);
    EXPECT_STREQ(scalar->getName(), "DeviceHandle");
    EXPECT_EQ(scalar->getValue(), 42.0);
}

TEST_F(Converter, MatrixBecomesAVectorInStorageOrder) {
    // 2 x 3 int16, column-major: the shape is not kept.
    auto value = filled<std::int16_t>(zvINT16_CLASS, {2, 3}, {1, -2, 3, -4, 5, -6});
    OwnedProperty made = property("taps", *value);
    auto* vector = dynamic_cast<TVectorProperty<std::int16_t>*>(made.get());
    ASSERT_NE(vector, nullptr);
    // Seen as a matrix the rows are 1, 3, 5 and -2, -4, -6; the vector runs down the columns
    // instead.
    EXPECT_EQ(vector->getValue(), (std::vector<std::int16_t>{1, -2, 3, -4, 5, -6}));
}

// Runs a table of arrays through toProperty. Every check first casts to the expected property
// type, so a right value in a wrong type still fails.
TEST_F(Converter, EachClassGivesItsElementType) {
    // The lambdas capture nothing, which lets them convert to the plain function pointer in check.
    struct Case {
        const char* what;
        std::unique_ptr<Array> array;
        bool (*check)(IPropertyInfo*);
    };
    std::vector<Case> cases;
    // 1.5 is exact in binary, so the float can be compared with ==.
    cases.push_back({"single", filled<float>(zvSINGLE_CLASS, {1, 1}, {1.5f}), [](IPropertyInfo* p) {
                         auto* s = dynamic_cast<TScalarProperty<float>*>(p);
                         return s && s->getValue() == 1.5f;
                     }});
    cases.push_back(
        {"int8", filled<std::int8_t>(zvINT8_CLASS, {1, 2}, {-1, 2}), [](IPropertyInfo* p) {
             auto* s = dynamic_cast<TVectorProperty<std::int8_t>*>(p);
             return s && s->getValue() == std::vector<std::int8_t>{-1, 2};
         }});
    // 200 does not fit int8, whose largest value is 127, so a mix-up of the signed and unsigned
    // byte would show.
    cases.push_back(
        {"uint8", filled<std::uint8_t>(zvUINT8_CLASS, {1, 1}, {200}), [](IPropertyInfo* p) {
             auto* s = dynamic_cast<TScalarProperty<std::uint8_t>*>(p);
             return s && s->getValue() == 200;
         }});
    // 60000 is above the int16 limit of 32767.
    cases.push_back(
        {"uint16", filled<std::uint16_t>(zvUINT16_CLASS, {1, 1}, {60000}), [](IPropertyInfo* p) {
             auto* s = dynamic_cast<TScalarProperty<std::uint16_t>*>(p);
             return s && s->getValue() == 60000;
         }});
    cases.push_back(
        {"int32", filled<std::int32_t>(zvINT32_CLASS, {1, 1}, {-7}), [](IPropertyInfo* p) {
             auto* s = dynamic_cast<TScalarProperty<std::int32_t>*>(p);
             return s && s->getValue() == -7;
         }});
    // 4000000000 is above the int32 limit of 2147483647.
    cases.push_back({"uint32", filled<std::uint32_t>(zvUINT32_CLASS, {1, 1}, {4000000000u}),
                     [](IPropertyInfo* p) {
                         auto* s = dynamic_cast<TScalarProperty<std::uint32_t>*>(p);
                         return s && s->getValue() == 4000000000u;
                     }});
    // A 2 x 1 column gives a vector just as a row does.
    cases.push_back(
        {"int64", filled<std::int64_t>(zvINT64_CLASS, {2, 1}, {-1, 1}), [](IPropertyInfo* p) {
             auto* s = dynamic_cast<TVectorProperty<std::int64_t>*>(p);
             return s && s->getValue() == std::vector<std::int64_t>{-1, 1};
         }});
    // 1 << 40 needs more than 32 bits, so a narrowed copy would come back as 0.
    cases.push_back({"uint64", filled<std::uint64_t>(zvUINT64_CLASS, {1, 1}, {1ull << 40}),
                     [](IPropertyInfo* p) {
                         auto* s = dynamic_cast<TScalarProperty<std::uint64_t>*>(p);
                         return s && s->getValue() == (1ull << 40);
                     }});
    // The byte 2 shows that any nonzero value counts as true, not only 1.
    cases.push_back(
        {"logical", filled<std::uint8_t>(zvLOGICAL_CLASS, {1, 3}, {0, 2, 1}), [](IPropertyInfo* p) {
             auto* s = dynamic_cast<TVectorProperty<bool>*>(p);
             return s && s->getValue() == std::vector<bool>{false, true, true};
         }});
    // The scalar takes another path than the vector: the byte 5 is cast to bool before the
    // property is made.
    cases.push_back({"logical scalar", filled<std::uint8_t>(zvLOGICAL_CLASS, {1, 1}, {5}),
                     [](IPropertyInfo* p) {
                         auto* s = dynamic_cast<TScalarProperty<bool>*>(p);
                         return s && s->getValue();
                     }});
    for (Case& c : cases) {
        OwnedProperty made = property("p", *c.array);
        // Stops at the first missing property and names the case, as the table shares one
        // assertion.
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_TRUE(c.check(made.get())) << c.what;
    }
}

TEST_F(Converter, TextBecomesScalarAndCellOfTextBecomesVector) {
    auto abc = Array::string("abc");
    OwnedProperty made = property("name", *abc);
    auto* text = dynamic_cast<TScalarProperty<std::string>*>(made.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getValue(), "abc");

    // Empty text is still a value and gives a property, unlike an empty numeric array, which gives
    // null.
    auto empty = Array::string("");
    OwnedProperty emptyMade = property("name", *empty);
    auto* emptyText = dynamic_cast<TScalarProperty<std::string>*>(emptyMade.get());
    ASSERT_NE(emptyText, nullptr);
    EXPECT_EQ(emptyText->getValue(), "");

    // A cell of one text stays a vector; it does not collapse to a scalar as a one-element numeric
    // array does.
    auto cell = Array::cellMatrix(1, 1);
    cell->setCell(0, Array::string("only"));
    OwnedProperty cellMade = property("names", *cell);
    auto* names = dynamic_cast<TVectorProperty<std::string>*>(cellMade.get());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->getValue(), std::vector<std::string>{"only"});

    // A 0 x 0 cell skips the loop over its elements and gives a vector property without values.
    auto emptyCell = Array::cellMatrix(0, 0);
    OwnedProperty none = property("names", *emptyCell);
    auto* noNames = dynamic_cast<TVectorProperty<std::string>*>(none.get());
    ASSERT_NE(noNames, nullptr);
    EXPECT_TRUE(noNames->getValue().empty());
    // The host's copies of the texts were all given back.
    EXPECT_EQ(frame_.liveBlocks(), 0u);
}

TEST_F(Converter, AnswersNullForWhatItCannotConvert) {
    // Four elements in three dimensions: too many for a scalar and the wrong shape for a vector.
    auto threeD = Array::numeric(zvDOUBLE_CLASS, {2, 1, 2});
    auto emptyDouble = Array::doubleMatrix(0, 0);
    // The first element is valid text, so the refusal must come from the number after it and cover
    // the whole cell.
    auto cellWithNumber = Array::cellMatrix(1, 2);
    cellWithNumber->setCell(0, Array::string("a"));
    cellWithNumber->setCell(1, Array::doubleScalar(1.0));
    // A struct matches none of the classes that toProperty tries, so it runs through every step to
    // null.
    auto structValue = Array::structArray({1, 1}, {"a"});
    for (const Array* array :
         {threeD.get(), emptyDouble.get(), cellWithNumber.get(), structValue.get()}) {
        EXPECT_EQ(converter_->toProperty("x", array), nullptr);
    }
}

TEST_F(Converter, HostBytesBecomeABufferAndBack) {
    auto bytes = filled<std::uint8_t>(zvUINT8_CLASS, {2, 3}, {1, 2, 3, 4, 5, 6});
    quendel::interfaces::IDataBuffer* buffer = converter_->fromHost(bytes.get());
    ASSERT_NE(buffer, nullptr);
    auto* concrete = dynamic_cast<instrument::ByteBuffer*>(buffer);
    ASSERT_NE(concrete, nullptr);
    ASSERT_EQ(buffer->getCount(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(concrete->getData(), concrete->getData() + 6),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

    // The array comes from toHost as a plain pointer; it is claimed from the call frame so that
    // the unique_ptr can own it.
    std::unique_ptr<Array> back(frame_.claim(static_cast<Array*>(converter_->toHost(buffer))));
    // The buffer goes before the array is examined, which holds only because toHost copied the
    // bytes.
    buffer->destroy();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->classId(), zvUINT8_CLASS);
    // The 2 x 3 shape is lost on the way: the buffer knows just its six bytes, and they return as
    // a 1 x 6 row.
    EXPECT_EQ(back->dims(), (std::vector<size_t>{1, 6}));
    EXPECT_EQ(static_cast<std::uint8_t*>(back->realData())[5], 6);

    auto doubles = Array::doubleScalar(1.0);
    EXPECT_EQ(converter_->fromHost(doubles.get()), nullptr);
}

TEST_F(Converter, EmptyBufferGivesAnEmptyRowAndOtherBuffersGiveNull) {
    // A plain 0 could also be taken for a null pointer; the typed zero can only be a number.
    auto* empty = new instrument::ByteBuffer(std::uint64_t{0});
    std::unique_ptr<Array> row(frame_.claim(static_cast<Array*>(converter_->toHost(empty))));
    empty->destroy();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->dims(), (std::vector<size_t>{1, 0}));

    // Implements the interface without being a ByteBuffer. Its count of 3 makes clear that the
    // type is refused, not an empty buffer.
    class OtherBuffer : public quendel::interfaces::IDataBuffer {
    public:
        std::uint64_t getCount() const override { return 3; }
        void destroy() override { delete this; }
    };
    auto* other = new OtherBuffer;
    EXPECT_EQ(converter_->toHost(other), nullptr);
    // A refused buffer still belongs to the caller, as toHost does not take it over.
    other->destroy();
}
