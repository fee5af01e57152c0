/*
 * Runs the techtable functions on small UPF texts written to disk: a test writes a file, loads its
 * conductors into a collection and then queries or frees that collection. Checks cover the return
 * code, the output value and often the exact message, down to double spaces and trailing newlines,
 * so rewording a message breaks them. Loading has to succeed before the lookups by lnfnum, hence
 * the ASSERTs on it.
 */
#include "ChildProcess.h"
#include "Techtable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the given records in the interconnect block of a "TT" section and returns the file's path.
// The text must end with a newline because "end" is appended directly: without it, a last record
// "stacklayer=3" would run on as "stacklayer=3end".
std::string writeUpf(const std::string& interconnect) {
    const std::string path = makeTempDir() + "/t.upf";
    writeFile(path, "+++TT\nmodel \"a\" w=1\ninterconnect\n" + interconnect + "end\n");
    return path;
}

// Three conductors: m1 (lnfnum 7, rvmetal), m2 (lnfnum 8, a MIM top plate) and via1.
const char kTable[] =
    "conductors l0=\"m1\" l1=\"m2\" l2=\"via1\"\n"
    "m1 lnfnum=7 gdsnum=31 stacklayer=1 type1=\"rvmetal\"\n"
    "m2 lnfnum=8 gdsnum=32 stacklayer=2 type1=\"metal\" mimtop=1\n"
    "via1 lnfnum=9 gdsnum=40 stacklayer=3\n";

TEST(TechtableTest, ConductorTableIsBuiltInTheOrderOfL) {
    const std::string path = writeUpf(kTable);
    // Starts at the opposite of the expected value, so a call that succeeds without setting it
    // fails the test.
    int exists = 0;
    std::string message;
    ASSERT_EQ(techtable_test_existence(path.c_str(), "TT", &exists, &message), 0) << message;
    EXPECT_EQ(exists, 1);
    TechtablePtr all;
    ASSERT_EQ(techtable_get_upf_conductors(path.c_str(), "TT", &all, &message), 0) << message;
    ASSERT_EQ(all->count, 3);
    const char* names[] = {"m1", "m2", "via1"};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(all->conductors[static_cast<size_t>(k)].name, names[k]);
    EXPECT_EQ(all->conductors[0].lnfnum, 7);
    EXPECT_EQ(all->conductors[1].gdsnum, 32);
    EXPECT_EQ(all->conductors[2].stacklayer, 3);
    // One layer with the parameter is enough to set the flag: via1 has no type1, yet the flag is
    // 1. No record has type2, so that flag stays 0.
    EXPECT_EQ(all->info->type1, 1);
    EXPECT_EQ(all->info->type2, 0);
    QuilletParamRequest request;
    request.name = "mimtop";
    EXPECT_EQ(techtable_get_conductor_param(&all->conductors[1], &request), 0);
    EXPECT_EQ(request.number, 1.0);
    // release() gives up ownership before the explicit free; with get(), the smart pointer would
    // free the same collection again at the end of the scope.
    EXPECT_EQ(techtable_free_upf_Conductor_collection(all.release(), &message), 0);
}

TEST(TechtableTest, UpfWithoutConductorsRecord) {
    const std::string path = writeUpf("rrm1f rho=1\n");
    int exists = 1;
    std::string message;
    // A missing conductors record is an answer, code 0 with exists 0, while loading the same file
    // fails with 1. A section the file lacks, "SS" below, makes even the existence test fail.
    EXPECT_EQ(techtable_test_existence(path.c_str(), "TT", &exists, &message), 0);
    EXPECT_EQ(exists, 0);
    TechtablePtr all;
    EXPECT_EQ(techtable_get_upf_conductors(path.c_str(), "TT", &all, &message), 1);
    EXPECT_EQ(message, "No match found by quillet_findcoeff for model name \"conductors\".");
    EXPECT_EQ(techtable_test_existence(path.c_str(), "SS", &exists, &message), 1);
    EXPECT_EQ(message, "techtable_test_existence: -E-: Call to upfCreate failed.\n");
}

TEST(TechtableTest, LayerWithoutGdsnumFailsTheTable) {
    const std::string path = writeUpf("conductors l0=\"m1\"\nm1 lnfnum=7 stacklayer=1\n");
    TechtablePtr all;
    std::string message;
    EXPECT_EQ(techtable_get_upf_conductors(path.c_str(), "TT", &all, &message), 1);
    EXPECT_EQ(message,
              "techtable_build_all_conductors:  quillet_get_UPF_param:  UPF parameter "
              "\"gdsnum\" not found in structure \"m1\" \n");
    // Here the conductors record exists but names no layer, which gives a different message from
    // having no such record at all.
    const std::string noList = writeUpf("conductors w=1\n");
    EXPECT_EQ(techtable_get_upf_conductors(noList.c_str(), "TT", &all, &message), 1);
    EXPECT_EQ(message,
              "techtable_build_all_conductors: No \"l\" coefficients found under the "
              "\"conductors\" model in UPF.\n");
}

TEST(TechtableTest, LayerTypeTests) {
    const std::string path = writeUpf(kTable);
    TechtablePtr all;
    std::string message;
    ASSERT_EQ(techtable_get_upf_conductors(path.c_str(), "TT", &all, &message), 0);
    struct Case {
        int lnfnum;
        int code;
        int result;
        const char* message;
    };
    // Result 0 alone is ambiguous: lnfnum 8 is known and not rvmetal (code 0), while 5 belongs to
    // no conductor (code 1).
    const Case rv[] = {
        {7, 0, 1, "techtable_test_isRVMetal_from_lnfnum:  lnfnum 7 is an rvmetal layer.\n"},
        {8, 0, 0, "techtable_test_isRVMetal_from_lnfnum:  lnfnum 8 is not a \"rvmetal\" layer.\n"},
        {5, 1, 0,
         "techtable_test_isRVMetal_from_lnfnum:  lnfnum 5 is not a valid lnfnum for any "
         "conductor.\n"}};
    for (const Case& c : rv) {
        SCOPED_TRACE(c.lnfnum);
        // Neither 0 nor 1, so the check also proves that the result is written when the call
        // returns an error code.
        int result = -1;
        EXPECT_EQ(techtable_test_isRVMetal_from_lnfnum(all.get(), c.lnfnum, &result, &message),
                  c.code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message);
    }
    const Case mim[] = {
        {8, 0, 1, "techtable_test_isMIM_from_lnfnum:  lnfnum 8 is a MIM conductor.\n"},
        {7, 0, 0, "techtable_test_isMIM_from_lnfnum:  lnfnum 7 is not a MIM layer.\n"},
        {5, 1, 0,
         "techtable_test_isMIM_from_lnfnum:  lnfnum 5 is not a valid lnfnum for any conductor.\n"}};
    for (const Case& c : mim) {
        SCOPED_TRACE(c.lnfnum);
        int result = -1;
        EXPECT_EQ(techtable_test_isMIM_from_lnfnum(all.get(), c.lnfnum, &result, &message), c.code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message);
    }
}

TEST(TechtableTest, TableWithoutTypeOneCodesCannotTell) {
    const std::string path =
        writeUpf("conductors l0=\"m1\"\nm1 lnfnum=7 gdsnum=31 stacklayer=1 type2=\"x\"\n");
    TechtablePtr all;
    std::string message;
    ASSERT_EQ(techtable_get_upf_conductors(path.c_str(), "TT", &all, &message), 0);
    int result = -1;
    // Lnfnum 7 is in the table, but no record has type1, so the answer is code 2, distinct from
    // the 1 for an unknown lnfnum.
    EXPECT_EQ(techtable_test_isRVMetal_from_lnfnum(all.get(), 7, &result, &message), 2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message,
              "techtable_test_isRVMetal_from_lnfnum:  Cannot tell if lnfnum 7 is a "
              "\"rvmetal\" layer.  Type codes for \"type1\" are missing from the "
              "techtable.\n");
}

TEST(TechtableTest, FreeingChecksTheCollection) {
    std::string message;
    EXPECT_EQ(techtable_free_Conductor_collection(nullptr, &message), 1);
    EXPECT_EQ(message, "techtable_free_Conductor_collection:  \"conductors\" argument is NULL.\n");
    TechtablePtr broken(new techtableConductorCollection);
    // get() leaves ownership with broken, so the test relies on a refused collection not having
    // been freed. The message nests the inner function's text, whose own newline comes before the
    // outer one.
    EXPECT_EQ(techtable_free_upf_Conductor_collection(broken.get(), &message), 1);
    EXPECT_EQ(message,
              "techtable_free_upf_Conductor_collection:  techtable_free_Conductor_collection:"
              "  \"conductors\" argument does not appear to be initialized properly.\n\n");
}

}  // namespace
