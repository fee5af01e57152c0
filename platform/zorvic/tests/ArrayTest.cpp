/*
 * Checks the host's arrays mostly through the C calls a kernel would use, with the Array class
 * making the objects and get() supplying the pointer for those calls. The Array factories work
 * with no call in progress, while zvCreate... and zvMalloc need one, so the last two tests first
 * build a Host and then a CallFrame on it. Between them the tests pin down the memory layout,
 * which operations share a data block and which copy it, when large blocks are returned, and how
 * scratch memory is counted against the host's limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "zorvic/Array.h"
#include "zorvic/CallFrame.h"
#include "zorvic/HostError.h"
#include "zorvic/zv.h"

using zorvic::Array;

TEST(Array, StoresColumnMajor) {
    // 2 x 3: element (r, c) at r + 2c.
    auto a = Array::doubleMatrix(2, 3, {11, 21, 12, 22, 13, 23});
    EXPECT_EQ(zvGetM(a.get()), 2u);
    EXPECT_EQ(zvGetN(a.get()), 3u);
    EXPECT_EQ(zvGetNumberOfElements(a.get()), 6u);
    // With M = 2, row 1 of column 2 is index 1 + 2 * 2 = 5, the last of the six listed values, so
    // the initializer list fills the array column by column.
    EXPECT_DOUBLE_EQ(zvGetPr(a.get())[1 + 2 * 2], 23.0);
    EXPECT_EQ(zvIsDouble(a.get()), 1);
    EXPECT_EQ(zvIsComplex(a.get()), 0);
    EXPECT_EQ(zvGetPi(a.get()), nullptr);
}

TEST(Array, ComplexHasSeparateZeroedImaginaryPart) {
    auto a = Array::doubleMatrix(2, 2, zvCOMPLEX);
    ASSERT_EQ(zvIsComplex(a.get()), 1);
    ASSERT_NE(zvGetPi(a.get()), nullptr);
    EXPECT_NE(zvGetPi(a.get()), zvGetPr(a.get()));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zvGetPi(a.get())[i], 0.0);
    // A nonzero value written before duplicating shows that the copy takes the imaginary data
    // along and does not start from a fresh zero block.
    zvGetPi(a.get())[3] = -1.5;
    auto copy = a->duplicate();
    EXPECT_DOUBLE_EQ(zvGetPi(copy.get())[3], -1.5);
    EXPECT_NE(zvGetPi(copy.get()), zvGetPi(a.get()));
}

TEST(Array, SharedBlockSeesWritesDuplicateDoesNot) {
    auto a = Array::doubleMatrix(1, 2, {1, 2});
    auto alias = a->share();
    auto copy = a->duplicate();
    // The write comes after both alias and copy exist, so the alias has to show 9 while the copy
    // keeps the 2 it took.
    zvGetPr(a.get())[1] = 9.0;
    EXPECT_TRUE(alias->sharesDataWith(*a));
    EXPECT_FALSE(copy->sharesDataWith(*a));
    EXPECT_DOUBLE_EQ(zvGetPr(alias.get())[1], 9.0);
    EXPECT_DOUBLE_EQ(zvGetPr(copy.get())[1], 2.0);
}

// Mapped pages of this process, from /proc/self/maps: a freed large block must give its
// mapping back.
size_t mappedKiB() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return 0;
    size_t total = 0;
    unsigned long from = 0, to = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        // A line starts with a hexadecimal address range whose length is added in KiB:
        // 00400000-00452000 spans 0x52000 bytes, which is 328.
        if (std::sscanf(line, "%lx-%lx", &from, &to) == 2) total += (to - from) / 1024;
    }
    std::fclose(maps);
    return total;
}

// Large arrays come from their own huge-page-aligned mapping: zero, writable, copied deeply,
// and returned when the last holder goes; small ones and odd sizes across the threshold alike.
TEST(Array, LargeArraysAreZeroAlignedAndReleased) {
    // At 8 bytes each, 524288 elements are exactly 4 MiB and 524287 fall 8 bytes short, so the two
    // sit on either side of the threshold; 10000001 gives a size that is no multiple of 2 MiB.
    for (size_t elements : {size_t(1000), size_t(524287), size_t(524288), size_t(10000001)}) {
        SCOPED_TRACE(elements);
        const size_t before = mappedKiB();
        {
            auto a = Array::doubleMatrix(elements, 1);
            double* data = zvGetPr(a.get());
            size_t nonZero = 0;
            // A stride of 511 hits at least one element in every full run of 512 doubles, which is
            // 4 KiB, without reading the whole block; the last element is tested separately
            // because the stride may miss it.
            for (size_t i = 0; i < elements; i += 511) nonZero += data[i] != 0.0;
            EXPECT_EQ(nonZero, 0u);
            EXPECT_EQ(data[elements - 1], 0.0);
            data[0] = 1.0;
            data[elements - 1] = 2.0;
            if (elements * sizeof(double) >= (size_t(4) << 20)) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % (size_t(2) << 20), 0u);
            }
            auto copy = a->duplicate();
            EXPECT_EQ(zvGetPr(copy.get())[elements - 1], 2.0);
            zvGetPr(copy.get())[0] = 3.0;
            EXPECT_EQ(data[0], 1.0);
        }
        // Small blocks go back to the heap, which may keep them; a large one must unmap.
        if (elements >= 524288) {
            // The inner scope has ended, so the array and its copy are both gone. The slack of
            // 1024 KiB absorbs unrelated growth, yet the smallest large block, 4096 KiB, would
            // exceed it if still mapped.
            EXPECT_LE(mappedKiB(), before + 1024);
        }
    }
}

TEST(Array, ClassIdsAndScalarsOfIntegerClasses) {
    struct Case {
        zvClassID id;
        int number;
        size_t size;
    };
    const Case cases[] = {{zvINT16_CLASS, 10, 2},
                          {zvUINT16_CLASS, 11, 2},
                          {zvUINT32_CLASS, 13, 4},
                          {zvDOUBLE_CLASS, 6, 8}};
    for (const Case& c : cases) {
        auto a = Array::numeric(c.id, {3, 1});
        EXPECT_EQ(static_cast<int>(zvGetClassID(a.get())), c.number);
        EXPECT_EQ(a->elementSize(), c.size);
        EXPECT_EQ(zvGetScalar(a.get()), 0.0);
    }
    auto s = Array::numeric(zvINT16_CLASS, {1, 1});
    *static_cast<std::int16_t*>(zvGetData(s.get())) = -7;
    // The value has to be read as signed: the same 16 bits taken as unsigned would give 65529.
    EXPECT_EQ(zvGetScalar(s.get()), -7.0);
}

TEST(Array, StringsRoundTripAndTruncateIntoSmallBuffers) {
    auto s = Array::string("Apr 15 2020");
    EXPECT_EQ(zvGetClassID(s.get()), zvCHAR_CLASS);
    EXPECT_EQ(zvGetM(s.get()), 1u);
    EXPECT_EQ(zvGetN(s.get()), 11u);
    char full[32];
    EXPECT_EQ(zvGetString(s.get(), full, sizeof full), 0);
    EXPECT_STREQ(full, "Apr 15 2020");
    char small[4];
    // Four bytes hold three characters and the terminator, so the cut text is still a valid C
    // string.
    EXPECT_EQ(zvGetString(s.get(), small, sizeof small), 1);
    EXPECT_STREQ(small, "Apr");
}

TEST(Array, CreationOutsideACallIsRefused) {
    EXPECT_THROW(zvCreateDoubleScalar(1.0), zorvic::HostError);
    EXPECT_THROW(zvMalloc(8), zorvic::HostError);
}

TEST(Array, ReshapeKeepsData) {
    zorvic::Host host;
    zorvic::CallFrame frame(host);
    ZvArray* a = zvCreateDoubleMatrix(2, 3, zvREAL);
    zvGetPr(a)[5] = 4.0;
    // Only the shape shrinks, to 2 x 1; the block keeps its six doubles, which is why 4.0 is still
    // at index 5 once the shape is 3 x 2.
    zvSetN(a, 1);
    EXPECT_EQ(zvGetNumberOfElements(a), 2u);
    size_t dims[] = {3, 2};
    EXPECT_EQ(zvSetDimensions(a, dims, 2), 0);
    EXPECT_EQ(zvGetM(a), 3u);
    EXPECT_DOUBLE_EQ(zvGetPr(a)[5], 4.0);
}

TEST(Array, ScratchIsChargedToTheHostAndLimited) {
    zorvic::Host host;
    host.setScratchLimit(100);
    zorvic::CallFrame frame(host);
    void* a = zvMalloc(60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(zvMalloc(60), nullptr);  // 120 > 100
    EXPECT_EQ(host.liveScratchBlocks(), 1u);
    EXPECT_EQ(zvRealloc(a, 200), nullptr);
    EXPECT_EQ(host.liveScratchBytes(), 60u);  // the old block stays
    // The new size replaces the old one in the count: 90 fits under 100, whereas 60 + 90 = 150
    // would not.
    void* b = zvRealloc(a, 90);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(host.liveScratchBytes(), 90u);
    zvFree(b);
    EXPECT_EQ(host.liveScratchBlocks(), 0u);
    EXPECT_EQ(host.liveScratchBytes(), 0u);
    EXPECT_THROW(zvFree(&host), zorvic::HostError);  // not a host block
}
