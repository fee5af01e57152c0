/*
 * Builds a searchable collection from the interconnect entries of a UPF and answers requests for
 * single parameters from it. A parameter name is split into a vocabulary name and a decimal index,
 * so td3 becomes element 3 of td; the vocabulary tables turn the name into a code that selects the
 * array in a record. quillet_GetIntModelCoefficients collects the parameters, adds implied values,
 * sorts the records by name and then copies values between partner records. The sort must come
 * before that copying and before quillet_findcoeff is called, since both rely on a binary search.
 */
#include "QuilletCoefficients.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// clang-format off
const char* const kNumericNames[kQuilletNumericCount] = {
    "a", "a0", "ar", "bridge", "c", "cbs", "cdpch", "cdpchv", "cdpov", "cdpovv", "cdpsd", "cfb",
    "cfm", "cfns", "cfp", "cfv", "cfvar", "cfw", "cfx", "cllb", "cllbeem", "cllblwopt", "cllf",
    "cllfl", "cllg", "cllm", "cllov", "cllpp", "clls", "cllse", "cllsseem", "cllsw1eem", "cllv",
    "cllvar", "cllx", "clno", "clnos0eem", "clnos1eem", "clnos2eem", "clnow1eem", "clnow2eem",
    "clnox", "clovd", "clovdedeem", "clovds1eem", "clovds2eem", "clovdx", "clovdxedeem",
    "clovdxs1eem", "clovdxs2eem", "clovu", "clovueueem", "clovus1eem", "clovus2eem", "clovux",
    "clovuxeueem", "clovuxs1eem", "clovuxs2eem", "clps", "clpss", "clpvar", "clpx", "cpt",
    "cpt3d", "cptcntrw", "cpts", "cptsidew", "cpttsize", "cstb", "cstm", "cstns", "cstp", "cstv",
    "cstvar", "cstw", "deltal", "dlc", "dlcf", "dll", "dllc", "dlr", "dlrf", "dpgb", "dps", "dpw",
    "e", "ea", "edgel", "edgemc", "edges", "eevard", "ef", "endfullland", "endpartialland",
    "endsemiland", "endunlland", "envl", "envs", "envss", "envssim", "es", "evar", "fedgel",
    "fenvl", "fext", "gdsnum", "latfullland", "latpartialland", "latsemiland", "latunlland",
    "lnfnum", "mfp", "mimbot", "mimtop", "mimgroup", "minjogdist", "mvard", "p", "r", "res",
    "rho", "rhob", "rhov", "rt", "sav", "sdw", "sdwmc", "sebfinal", "shldl", "shldt", "sld",
    "smin", "sminfinal", "stacklayer", "t", "ta", "tb", "tc", "tcf", "td", "te", "tr", "tsize",
    "tsl", "tsr", "ttvard", "tvar", "tw", "vrcd", "vrcdv", "vrcdva", "vrct", "vrctli", "vrctv",
    "vrcu", "vrcuv", "vrcuva", "vrsc", "vrt", "vrv", "wdiff", "wmin", "wminfinal", "xlen", "ylen",
    "zl"};

// The order of this table is part of the result of quilletFindCoeffIndex: text name k has the code
// kQuilletNumericCount + k, so device is kQuilletNumericCount + 1.
const char* const kTextNames[kQuilletTextCount] = {
    "coveragelayername", "device", "dlcfid", "dlrfid", "eevar", "endcapmodel", "ffmodel",
    "fpmodel", "fsmodel", "fumodel", "l", "landinglayername", "landlyrdir", "mvar", "orient",
    "ttvar", "type", "upfalias", "vialayername", "viatype"};
// clang-format on

// Name equals the vocabulary name (index 0) or is it followed by decimal digits. "a0" has its
// own entry, so "a" never takes names that begin with "a0".
bool quilletMatchName(const std::string& name, const char* vocabulary, long* index) {
    // Examples: td3 against td gives index 3, and td gives 0, the same as td0. Against t, the name
    // td3 fails because d is not a digit. The index is left untouched when there is no match.
    const size_t n = std::strlen(vocabulary);
    if (name.compare(0, n, vocabulary) != 0) return false;
    if (name.size() == n) {
        *index = 0;
        return true;
    }
    if (std::strcmp(vocabulary, "a") == 0 && name[1] == '0') return false;
    const std::string digits = name.substr(n);
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // Long suffixes only need to be known as too large.
    *index = digits.size() > 6 ? kQuilletMaxIndex + 1L : std::stol(digits);
    return true;
}

int numericCode(const char* name) {
    for (int k = 0; k < kQuilletNumericCount; ++k)
        if (std::strcmp(kNumericNames[k], name) == 0) return k;
    return -1;
}

// The name must be in kNumericNames: numericCode returns -1 for one that is not, and that would
// index before the array. The calls in this file pass literal names from the table.
std::vector<QuilletValue>& coefficient(quillet_Modelcoeff_t& r, const char* name) {
    return r.numeric[numericCode(name)];
}

// A slot can exist without being set, because resizing to a high index also creates the lower
// slots.
bool entrySet(const std::vector<QuilletValue>& c, size_t k) {
    return c.size() > k && c[k].set != 0;
}

// A coefficient that has no entries gets one: 1.0, set.
void ensure(quillet_Modelcoeff_t& r, const char* name) {
    // An array that has entries is left as it is, even when entry 0 is not set.
    std::vector<QuilletValue>& c = coefficient(r, name);
    if (c.empty()) c.push_back({1.0, 1});
}

void applyImpliedCoefficients(quillet_Modelcoeff_t& r) {
    const std::vector<QuilletValue>& a = coefficient(r, "a");
    // A given a replaces a0, even if the entry carried its own a0.
    if (entrySet(a, 0)) coefficient(r, "a0") = {a[0]};
    if (entrySet(coefficient(r, "res"), 0)) ensure(r, "vrv");
    if (entrySet(coefficient(r, "rho"), 0)) ensure(r, "vrt");
    if (entrySet(coefficient(r, "rhob"), 0)) ensure(r, "vrsc");
    const std::vector<QuilletValue>& td = coefficient(r, "td");
    if (entrySet(td, 0))
        for (const char* n : {"vrcd", "vrcdva", "vrcdv"}) ensure(r, n);
    if (entrySet(td, 3))
        for (const char* n : {"vrcu", "vrcuva", "vrcuv"}) ensure(r, n);
    if (entrySet(coefficient(r, "cfm"), 1)) ensure(r, "vrctli");
    if (entrySet(coefficient(r, "cfb"), 1) || entrySet(coefficient(r, "cfp"), 1)) {
        ensure(r, "vrct");
        ensure(r, "vrctv");
    }
    // c1 given without c0 implies c0 = 1 for every coefficient named c...
    for (int k = 0; k < kQuilletNumericCount; ++k) {
        std::vector<QuilletValue>& c = r.numeric[k];
        // With cfm1 = 0.02 and no cfm, the array holds an unset slot and 0.02, and the first slot
        // becomes 1.0. The test on entry 1 also shows that c[0] exists.
        if (kNumericNames[k][0] == 'c' && entrySet(c, 1) && !entrySet(c, 0)) c[0] = {1.0, 1};
    }
}

std::string tooLargeIndexMessage(bool text) {
    return text ? "Unexpected. Increase size of tempcoeffstr array in "
                  "\"quillet_GetIntModelCoefficients\".\n"
                : "Unexpected. Increase size of tempcoeff array in "
                  "\"quillet_GetIntModelCoefficients\".\n";
}

// The parameters of one entry, in their stored order, into its record; false (with the
// message) for an index above kQuilletMaxIndex.
bool collectParameters(const UpfRecord& entry, quillet_Modelcoeff_t& r, std::string* message) {
    // Names outside the vocabulary are skipped. When a name is repeated, the later value of the
    // right kind wins.
    for (const UpfParam& p : entry.params) {
        long k = 0;
        const int code = quilletFindCoeffIndex(p.name, &k);
        if (code < 0) continue;
        const bool text = code >= kQuilletNumericCount;
        if (k > kQuilletMaxIndex) {
            *message = tooLargeIndexMessage(text);
            return false;
        }
        const size_t at = static_cast<size_t>(k);
        if (text) {
            std::vector<QuilletText>& c = r.text[code - kQuilletNumericCount];
            if (c.size() < at + 1) c.resize(at + 1);
            if (p.value == kUpfNoValue) c[at] = {p.text, 1};
        } else {
            std::vector<QuilletValue>& c = r.numeric[code];
            // The array grows to reach the index: td3 alone makes four slots, three of them unset.
            // A quoted value for a numeric name still makes the slot but does not set it.
            if (c.size() < at + 1) c.resize(at + 1);
            if (p.value != kUpfNoValue) c[at] = {p.value, 1};
        }
    }
    return true;
}

quillet_Modelcoeff_t* findRecord(modelcoeffcollect* collection, const std::string& name) {
    std::string ignored;
    // The message is thrown away here, so a caller that wants the text has to repeat the lookup.
    // The const_cast undoes the const that quillet_findcoeff adds to a collection passed in as
    // non-const.
    return const_cast<quillet_Modelcoeff_t*>(quillet_findcoeff(collection, name, &ignored));
}

// dlr, dlc and dllc of a record whose second letter is 'r' come from its 's' partner (srm1f for
// crm1f); an "rr" record without tc takes it from its 'c' partner. A missing partner leaves a
// message and is not an error.
void linkPartners(modelcoeffcollect* collection, std::string* message) {
    for (quillet_Modelcoeff_t& r : collection->array_p) {
        // Names that begin with s are left out, since their partner would be themselves. Those
        // records are the source of the copies and are not changed here, so the order of the loop
        // does not affect the values.
        if (r.name.size() >= 2 && r.name[0] != 's' && r.name[1] == 'r') {
            const std::string partner = "s" + r.name.substr(1);
            if (const quillet_Modelcoeff_t* s = findRecord(collection, partner)) {
                // The whole arrays are replaced, so a value the record had of its own is lost even
                // when the partner has none.
                for (const char* n : {"dlr", "dlc", "dllc"})
                    coefficient(r, n) = s->numeric[numericCode(n)];
            } else {
                // Repeated for its message, which findRecord discards. A later missing partner
                // overwrites the text.
                quillet_findcoeff(collection, partner, message);
            }
        }
        if (r.name.compare(0, 2, "rr") == 0 && coefficient(r, "tc").empty()) {
            const std::string partner = "c" + r.name.substr(1);
            if (const quillet_Modelcoeff_t* c = findRecord(collection, partner))
                coefficient(r, "tc") = c->numeric[numericCode("tc")];
            else
                quillet_findcoeff(collection, partner, message);
        }
    }
}

}  // namespace

const char* quilletNumericName(int k) {
    return k >= 0 && k < kQuilletNumericCount ? kNumericNames[k] : "";
}

const char* quilletTextName(int k) {
    return k >= 0 && k < kQuilletTextCount ? kTextNames[k] : "";
}

int quilletFindCoeffIndex(const std::string& name, long* index) {
    for (int k = 0; k < kQuilletNumericCount; ++k)
        if (quilletMatchName(name, kNumericNames[k], index)) return k;
    for (int k = 0; k < kQuilletTextCount; ++k)
        if (quilletMatchName(name, kTextNames[k], index)) return kQuilletNumericCount + k;
    return -1;
}

int quillet_GetIntModelCoefficients(const Upf* upf, modelcoeffcollect* collection,
                                    std::string* message) {
    if (upf == nullptr || collection == nullptr) {
        *message = "Pointer to UPF passed to \"quillet_GetIntModelCoefficients\" is set to NULL.\n";
        return 1;
    }
    const std::vector<UpfRecord>& entries = upf->interconnects;
    if (entries.empty()) {
        *message =
            "Pointer to interconnect section is not valid, in "
            "\"quillet_GetIntModelCoefficients\" .\n";
        return 1;
    }
    size_t first = 0;
    while (first < entries.size() && entries[first].name[0] == '\r') ++first;
    size_t end = first;
    // The run ends at a name beginning with a dot or at the return of the first name, so crm1f,
    // srm1f, crm1f, rrm1f yields two records. Leading entries whose name begins with a carriage
    // return were skipped above.
    while (end < entries.size() && entries[end].name[0] != '.' &&
           (end == first || entries[end].name != entries[first].name))
        ++end;

    std::vector<quillet_Modelcoeff_t> records(end - first);
    for (size_t i = first; i < end; ++i) {
        quillet_Modelcoeff_t& r = records[i - first];
        r.name = entries[i].name;
        // Failure here leaves the collection as it was, because the records are still local.
        if (!collectParameters(entries[i], r, message)) return 1;
        applyImpliedCoefficients(r);
    }
    // Records of equal name keep their file order, so quillet_findcoeff finds the one that came
    // first.
    std::stable_sort(records.begin(), records.end(),
                     [](const quillet_Modelcoeff_t& a, const quillet_Modelcoeff_t& b) {
                         return a.name < b.name;
                     });
    for (size_t i = 0; i < records.size(); ++i) records[i].position = static_cast<int>(i);
    collection->array_p = std::move(records);
    collection->count = static_cast<int>(collection->array_p.size());
    collection->built = true;
    // A missing partner leaves its text in message although the result is 0, so message alone is
    // no sign of failure.
    linkPartners(collection, message);
    return 0;
}

const quillet_Modelcoeff_t* quillet_findcoeff(const modelcoeffcollect* collection,
                                              const std::string& name, std::string* message) {
    if (collection != nullptr) {
        const std::vector<quillet_Modelcoeff_t>& a = collection->array_p;
        const auto at = std::lower_bound(
            a.begin(), a.end(), name,
            [](const quillet_Modelcoeff_t& r, const std::string& n) { return r.name < n; });
        // The returned pointer refers into array_p and holds until the collection is rebuilt or
        // freed.
        if (at != a.end() && at->name == name) return &*at;
    }
    *message = "No match found by quillet_findcoeff for model name \"" + name + "\".";
    return nullptr;
}

int quillet_get_UPF_param(const quillet_Modelcoeff_t* record, QuilletParamRequest* request) {
    // The result fields are cleared before the lookup so that a reused request cannot show an old
    // value. The message is left alone on success.
    request->number = kQuilletNoNumber;
    request->text.clear();
    request->hasText = false;
    if (record == nullptr) {
        request->message =
            "quillet_get_UPF_param:  UPF coefficient pointer passed to "
            "\"quillet_get_UPF_param()\" is NULL ";
        return 1;
    }
    request->recordName = record->name;
    long k = 0;
    const int code = quilletFindCoeffIndex(request->name, &k);
    if (code >= 0 && code < kQuilletNumericCount) {
        const std::vector<QuilletValue>& c = record->numeric[code];
        // An unset slot or an index beyond the array falls through to the not-found message.
        if (k >= 0 && entrySet(c, static_cast<size_t>(k))) {
            request->number = c[static_cast<size_t>(k)].value;
            return 0;
        }
    } else if (code >= kQuilletNumericCount) {
        const std::vector<QuilletText>& c = record->text[code - kQuilletNumericCount];
        if (k >= 0 && c.size() > static_cast<size_t>(k) && c[static_cast<size_t>(k)].set) {
            request->text = c[static_cast<size_t>(k)].text;
            request->hasText = true;
            return 0;
        }
    }
    request->message = "quillet_get_UPF_param:  UPF parameter \"" + request->name +
                       "\" not found in structure \"" + record->name + "\"";
    return 1;
}

int quillet_free_ModelCoeff(quillet_Modelcoeff_t* record, std::string* message) {
    if (record == nullptr) {
        *message =
            "Pointer to quillet_Modelcoeff_t passed to \"quillet_free_ModelCoeff\" is set "
            "to NULL.\n";
        return 1;
    }
    // Swapping with an empty temporary gives the memory back, which clear would not have to do.
    for (auto& c : record->numeric) std::vector<QuilletValue>().swap(c);
    for (auto& c : record->text) std::vector<QuilletText>().swap(c);
    if (record->owned) record->name.clear();
    return 0;
}

int quillet_FreeIntModelCoefficients(modelcoeffcollect* collection, std::string* message) {
    if (collection == nullptr) {
        *message =
            "Pointer to modelcoeffcollect passed to \"quillet_FreeIntModelCoefficients\" is "
            "set to NULL (has it already been freed?).\n";
        return 1;
    }
    if (!collection->built) {
        *message =
            "Pointer array_p of modelcoeffcollect passed to "
            "\"quillet_FreeIntModelCoefficients\" is set to NULL (has modelcoeffcollect "
            "already been freed?).\n";
        return 1;
    }
    for (quillet_Modelcoeff_t& r : collection->array_p)
        if (quillet_free_ModelCoeff(&r, message) != 0) return 1;
    std::vector<quillet_Modelcoeff_t>().swap(collection->array_p);
    collection->count = 0;
    // A collection built with no records also has an empty array, so this flag is what tells it
    // from a freed one. Once it is false, a second call returns 1.
    collection->built = false;
    return 0;
}
