/*
 * Reads the conductors of a UPF technology file into a collection and answers questions about them
 * by lnfnum. Loading opens the file, extracts its coefficients, finds the "conductors" model and
 * builds one record per name listed there. Each record keeps a pointer into the coefficients, so
 * the finished collection also takes over the coefficients and the UPF object and must outlive any
 * use of its records. The queries return a status and put the answer in an output argument, with
 * the explanation in the message.
 */
#include "Techtable.h"

#include "ImpTokenStream.h"

#include <cstdio>
#include <string>

namespace {

// The arguments are always passed in the order text, number, text, text, and a pattern may use
// only a leading part of them. A pattern with a second text must therefore have a %d before it.
// Results longer than 511 characters are cut.
std::string format(const char* pattern, const char* a, int number = 0, const char* b = "",
                   const char* c = "") {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a, number, b, c);
    return text;
}

// Returns -1 for an unknown name. The builder indexes the text array directly with the result for
// "l", so that name has to stay in the quillet name table.
int textCode(const char* name) {
    for (int k = 0; k < kQuilletTextCount; ++k)
        if (std::string(quilletTextName(k)) == name) return k;
    return -1;
}

// If several conductors share an lnfnum, the first in file order answers for all of them. The
// pointer refers into the collection's vector.
const techtableConductor* firstWithLnfnum(const techtableConductorCollection* all, int lnfnum) {
    for (const techtableConductor& c : all->conductors)
        if (c.lnfnum == lnfnum) return &c;
    return nullptr;
}

// Tests only whether the parameter can be read and drops its value and message. That suits
// optional keys, whose absence is not an error.
bool readable(const techtableConductor& c, const char* name) {
    QuilletParamRequest request;
    request.name = name;
    return quillet_get_UPF_param(c.res, &request) == 0;
}

std::string invalidLnfnum(const char* caller, int lnfnum) {
    char text[256];
    std::snprintf(text, sizeof text, "%s:  lnfnum %d is not a valid lnfnum for any conductor.\n",
                  caller, lnfnum);
    return text;
}

// Validity as techtable_test_isValid_lnfnum, with the caller's name in the message.
int validity(const char* caller, const techtableConductorCollection* all, int lnfnum, int* valid,
             std::string* message) {
    *valid = 0;
    if (all == nullptr) {
        *message = std::string(caller) + ":  \"all_conductors\" argument is NULL.\n";
        return 1;
    }
    // The return value tells whether the question could be answered, not the answer: an unknown
    // lnfnum returns 0 with *valid at 0 and a message. Callers must look at both.
    if (firstWithLnfnum(all, lnfnum) != nullptr) {
        *valid = 1;
        return 0;
    }
    *message = invalidLnfnum(caller, lnfnum);
    return 0;
}

}  // namespace

int techtable_test_existence(const char* upfFile, const char* skew, int* exists,
                             std::string* message) {
    *exists = 0;
    UpfPtr upf;
    if (upfCreate(upfFile, skew, &upf) != 0) {
        *message = "techtable_test_existence: -E-: Call to upfCreate failed.\n";
        return 1;
    }
    return techtable_test_existence_from_upfptr(upf.get(), exists, message);
}

int techtable_test_existence_from_upfptr(const Upf* upf, int* exists, std::string* message) {
    *exists = 0;
    if (upf == nullptr) {
        *message =
            "-E-:  UPF pointer passed to techtable_test_existence_from_upfptr is not valid.\n";
        return 1;
    }
    modelcoeffcollect coefficients;
    if (quillet_GetIntModelCoefficients(upf, &coefficients, message) != 0) return 1;
    // A file without the model is a valid answer, *exists = 0, so the lookup's complaint is kept
    // out of the caller's message.
    std::string ignored;
    if (quillet_findcoeff(&coefficients, "conductors", &ignored) != nullptr) *exists = 1;
    // A failed release turns the whole call into an error, even when *exists has already been set
    // to 1.
    return quillet_FreeIntModelCoefficients(&coefficients, message) != 0 ? 1 : 0;
}

int techtable_get_upf_conductors(const char* upfFile, const char* skew, TechtablePtr* out,
                                 std::string* message) {
    // Any earlier collection is dropped before anything can fail, so after an error the caller
    // holds a null pointer and not stale data.
    out->reset();
    if (upfFile == nullptr || skew == nullptr) {
        *message =
            "techtable_get_upf_conductors: -E-: UPF filename and skew *must* be passed in.\n";
        return 1;
    }
    UpfPtr upf;
    if (upfCreate(upfFile, skew, &upf) != 0) {
        *message = "techtable_get_upf_conductors: -E-: Call to upfCreate failed.\n";
        return 1;
    }
    return techtableConductorsFromUpf(std::move(upf), out, message);
}

int techtableConductorsFromUpf(UpfPtr upf, TechtablePtr* out, std::string* message) {
    out->reset();
    // Held on the heap because the conductor records point into it. Moving the owning pointer into
    // the collection later leaves the object at the same address, so those pointers stay good.
    auto coefficients = std::make_unique<modelcoeffcollect>();
    std::string built;
    if (quillet_GetIntModelCoefficients(upf.get(), coefficients.get(), &built) != 0) {
        *message = "-E-:  " + built;
        return 1;
    }
    const quillet_Modelcoeff_t* conductors =
        quillet_findcoeff(coefficients.get(), "conductors", message);
    if (conductors == nullptr) return 1;
    TechtablePtr collection;
    if (techtable_build_all_conductors(conductors, coefficients.get(), &collection, message) != 0)
        return 1;
    // Ownership passes over only once the build has succeeded. On the earlier returns the local
    // pointers release the coefficients and the UPF object.
    collection->info->coefficients = std::move(coefficients);
    collection->info->upf = std::move(upf);
    *out = std::move(collection);
    return 0;
}

int techtable_build_all_conductors(const quillet_Modelcoeff_t* conductors,
                                   const modelcoeffcollect* coefficients, TechtablePtr* out,
                                   std::string* message) {
    static const char caller[] = "techtable_build_all_conductors";
    out->reset();
    const std::vector<QuilletText>* l =
        conductors != nullptr ? &conductors->text[textCode("l")] : nullptr;
    bool any = false;
    // The list may have entries that were never set, so its size alone does not show that there
    // are conductors; at least one set entry is needed.
    for (size_t k = 0; l != nullptr && k < l->size(); ++k) any = any || (*l)[k].set != 0;
    if (!any) {
        *message = format(
            "%s: No \"l\" coefficients found under the \"conductors\" model in UPF.\n", caller);
        return 1;
    }
    TechtablePtr collection(new techtableConductorCollection);
    collection->info = std::make_unique<TechtableInfo>();
    TechtableInfo& info = *collection->info;
    collection->conductors.reserve(l->size());
    for (const QuilletText& entry : *l) {
        // Unset entries leave no hole in the collection, so a conductor's position there can be
        // lower than its position in the "l" list.
        if (!entry.set) continue;
        techtableConductor c;
        c.name = entry.text;
        c.res = quillet_findcoeff(coefficients, c.name, message);
        // One name without a model fails the whole build, and *out stays null; a partial
        // collection is never handed out.
        if (c.res == nullptr) return 1;
        struct Number {
            const char* name;
            int32_t* to;
        };
        // These three numbers are mandatory for each conductor, unlike the type codes below.
        // Values are clamped to the 32-bit range.
        for (const Number& n : {Number{"lnfnum", &c.lnfnum}, Number{"gdsnum", &c.gdsnum},
                                Number{"stacklayer", &c.stacklayer}}) {
            QuilletParamRequest request;
            request.name = n.name;
            if (quillet_get_UPF_param(c.res, &request) != 0) {
                *message = std::string(caller) + ":  " + request.message + " \n";
                return 1;
            }
            *n.to = clampToInt32(request.number);
        }
        // The flags belong to the collection, not to the conductor: one conductor with the key is
        // enough to set them. techtableTestLayerType uses them to tell "not of this type" from
        // "types not recorded".
        if (readable(c, "type1")) info.type1 = 1;
        if (readable(c, "type2")) info.type2 = 1;
        if (readable(c, "type3")) info.type3 = 1;
        collection->conductors.push_back(std::move(c));
    }
    collection->count = static_cast<int>(collection->conductors.size());
    // The free function releases the coefficients only for this combination of kind 0 and owned.
    // They are attached by techtableConductorsFromUpf, so after a direct call of this builder the
    // caller still owns them.
    info.kind = 0;
    info.coefficientsOwned = 1;
    *out = std::move(collection);
    return 0;
}

int techtable_get_conductor_param(const techtableConductor* conductor,
                                  QuilletParamRequest* request) {
    static const char caller[] = "techtable_get_conductor_param";
    if (conductor == nullptr) {
        request->message = format("%s:  \"conductor\" argument is NULL\n", caller);
        return 1;
    }
    if (conductor->res == nullptr) {
        request->message = format("%s:  conductor->res is NULL.\n", caller);
        return 1;
    }
    if (quillet_get_UPF_param(conductor->res, request) != 0) {
        request->message = std::string(caller) + ":  " + request->message + " \n";
        return 1;
    }
    return 0;
}

int techtable_test_isValid_lnfnum(const techtableConductorCollection* all, int lnfnum, int* valid,
                                  std::string* message) {
    return validity("techtable_test_isValid_lnfnum", all, lnfnum, valid, message);
}

int techtable_test_isMIM_from_lnfnum(const techtableConductorCollection* all, int lnfnum,
                                     int* isMIM, std::string* message) {
    static const char caller[] = "techtable_test_isMIM_from_lnfnum";
    *isMIM = 0;
    if (all == nullptr) {
        *message = format("%s:  \"all_conductors\" argument is NULL.\n", caller);
        return 1;
    }
    if (const techtableConductor* c = firstWithLnfnum(all, lnfnum)) {
        // Any one of the three keys marks the conductor as MIM; the values do not matter.
        for (const char* key : {"mimgroup", "mimtop", "mimbot"}) {
            if (!readable(*c, key)) continue;
            *message = format("%s:  lnfnum %d is a MIM conductor.\n", caller, lnfnum);
            *isMIM = 1;
            return 0;
        }
    }
    // Reached both for a known conductor without MIM keys and for an unknown lnfnum. This check
    // separates them: the first returns 0 with *isMIM at 0, the second returns 1.
    int valid = 0;
    if (validity(caller, all, lnfnum, &valid, message) != 0) return 1;
    if (!valid) return 1;
    *message = format("%s:  lnfnum %d is not a MIM layer.\n", caller, lnfnum);
    return 0;
}

int techtable_test_isRVMetal_from_lnfnum(const techtableConductorCollection* all, int lnfnum,
                                         int* result, std::string* message) {
    return techtableTestLayerType("techtable_test_isRVMetal_from_lnfnum", "rvmetal", all, lnfnum,
                                  "type1", result, message);
}

int techtableTestLayerType(const char* caller, const char* typeValue,
                           const techtableConductorCollection* all, int lnfnum, const char* typeKey,
                           int* result, std::string* message) {
    *result = 0;
    if (all == nullptr || all->info == nullptr) {
        *message = format("%s:  \"all_conductors\" argument is NULL.\n", caller);
        return 1;
    }
    const std::string key = typeKey;
    const bool codes = (key == "type1" && all->info->type1) ||
                       (key == "type2" && all->info->type2) || (key == "type3" && all->info->type3);
    // Code 2 is kept apart from 1 so that a caller can tell a table without type codes from a bad
    // argument. A key other than the three known ones ends here as well.
    if (!codes) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s:  Cannot tell if lnfnum %d is a \"%s\" layer.  Type codes for \"%s\" are "
                      "missing from the techtable.\n",
                      caller, lnfnum, typeValue, typeKey);
        *message = text;
        return 2;
    }
    if (const techtableConductor* c = firstWithLnfnum(all, lnfnum)) {
        QuilletParamRequest request;
        request.name = key;
        // A conductor that lacks the key, or holds it without text, is treated as not being of the
        // type; only an exact text match counts.
        if (quillet_get_UPF_param(c->res, &request) == 0 && request.hasText &&
            request.text == typeValue) {
            *message = format("%s:  lnfnum %d is an %s layer.\n", caller, lnfnum, typeValue);
            *result = 1;
            return 0;
        }
    }
    int valid = 0;
    if (validity(caller, all, lnfnum, &valid, message) != 0 || !valid) return 1;
    *message = format("%s:  lnfnum %d is not a \"%s\" layer.\n", caller, lnfnum, typeValue);
    return 0;
}

int techtable_free_Conductor_collection(techtableConductorCollection* collection,
                                        std::string* message) {
    static const char caller[] = "techtable_free_Conductor_collection";
    if (collection == nullptr) {
        *message = format("%s:  \"conductors\" argument is NULL.\n", caller);
        return 1;
    }
    // A negative count or an unknown kind is taken as a sign that the structure was never filled
    // in, and nothing is released then.
    if (collection->count < 0) {
        *message = format(
            "%s:  \"conductors\" argument does not appear to be initialized properly."
            "  conductor->count < 0 .\n",
            caller);
        return 1;
    }
    if (collection->info == nullptr ||
        (collection->info->kind != 0 && collection->info->kind != 1)) {
        *message = format(
            "%s:  \"conductors\" argument does not appear to be initialized properly.\n", caller);
        return 1;
    }
    TechtableInfo& info = *collection->info;
    // The coefficients go first. If their release fails, the function returns before the delete,
    // so the collection still exists and still belongs to the caller.
    if (info.kind == 0 && info.coefficients != nullptr && info.coefficientsOwned &&
        quillet_FreeIntModelCoefficients(info.coefficients.get(), message) != 0)
        return 1;
    // The collection must come from new and no longer be held by a smart pointer, since it is
    // deleted here through the raw pointer.
    delete collection;
    return 0;
}

int techtable_free_upf_Conductor_collection(techtableConductorCollection* collection,
                                            std::string* message) {
    // The inner text is collected separately, so the caller's message is changed only on failure
    // and then carries both function names.
    std::string inner;
    if (techtable_free_Conductor_collection(collection, &inner) == 0) return 0;
    *message = "techtable_free_upf_Conductor_collection:  " + inner + "\n";
    return 1;
}
