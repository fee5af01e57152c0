#pragma once

// Conductor table of a UPF skew: the coefficient record "conductors" lists the conductor layers
// in its text parameter l; each layer's own record carries its numbers and type codes. Calls
// return 0 on success and 1 on failure (2 where said) with the message through the out-parameter.

#include "QuilletCoefficients.h"
#include "Upf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kTechtableAbsent = -999999;

struct techtableConductor {
    std::string name;
    int32_t gdsnum = kTechtableAbsent;
    int32_t lnfnum = kTechtableAbsent;
    int32_t stacklayer = kTechtableAbsent;
    const quillet_Modelcoeff_t* res = nullptr;  // in the collection's coefficient records
};

struct TechtableInfo {
    int kind = 0;  // 0: built from a file
    UpfPtr upf;
    std::unique_ptr<modelcoeffcollect> coefficients;
    int coefficientsOwned = 1;
    int type1 = 0, type2 = 0, type3 = 0;  // some conductor has such a code
};

struct techtableConductorCollection {
    int count = 0;
    std::vector<techtableConductor> conductors;
    std::unique_ptr<TechtableInfo> info;
};

int techtable_free_upf_Conductor_collection(techtableConductorCollection* collection,
                                            std::string* message);
struct TechtableDeleter {
    void operator()(techtableConductorCollection* c) const {
        std::string ignored;
        // A collection that fails the free's checks is still released.
        if (techtable_free_upf_Conductor_collection(c, &ignored) != 0) delete c;
    }
};
using TechtablePtr = std::unique_ptr<techtableConductorCollection, TechtableDeleter>;

int techtable_test_existence(const char* upfFile, const char* skew, int* exists,
                             std::string* message);
int techtable_test_existence_from_upfptr(const Upf* upf, int* exists, std::string* message);
int techtable_get_upf_conductors(const char* upfFile, const char* skew, TechtablePtr* out,
                                 std::string* message);
// Keeps the UPF in the collection.
int techtableConductorsFromUpf(UpfPtr upf, TechtablePtr* out, std::string* message);
int techtable_build_all_conductors(const quillet_Modelcoeff_t* conductors,
                                   const modelcoeffcollect* coefficients, TechtablePtr* out,
                                   std::string* message);
int techtable_get_conductor_param(const techtableConductor* conductor,
                                  QuilletParamRequest* request);
int techtable_test_isValid_lnfnum(const techtableConductorCollection* all, int lnfnum, int* valid,
                                  std::string* message);
int techtable_test_isMIM_from_lnfnum(const techtableConductorCollection* all, int lnfnum,
                                     int* isMIM, std::string* message);
int techtable_test_isRVMetal_from_lnfnum(const techtableConductorCollection* all, int lnfnum,
                                         int* result, std::string* message);
// 2 when no conductor of the table carries a code of typeKey ("type1", "type2", "type3").
int techtableTestLayerType(const char* caller, const char* typeValue,
                           const techtableConductorCollection* all, int lnfnum, const char* typeKey,
                           int* result, std::string* message);
// Frees the collection (and, when it owns them, its coefficient records and UPF).
int techtable_free_Conductor_collection(techtableConductorCollection* collection,
                                        std::string* message);
