// Reader of a ready mesh input: nodes, segments, materials and two limits.
#include "RunRecords.h"
#include "SfemMesh.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Whitespace tokens; "#" skips the rest of its line.
class MeshTokens {
public:
    explicit MeshTokens(std::istream& in) : in_(in) {}
    // Hands out the words of one buffered line and fetches the next line when they run out, so
    // blank lines vanish and false means the input has ended. A "#" counts only at the start of a
    // word.
    bool text(std::string& token) {
        for (;;) {
            if (words_ >> token) {
                if (token[0] != '#') return true;
                words_.clear();
                words_.str(std::string());
                continue;
            }
            std::string line;
            if (!std::getline(in_, line)) return false;
            // The extraction that ran dry left the stream's fail bit set; without clear() the new
            // line would yield no words.
            words_.clear();
            words_.str(line);
        }
    }
    // Reads the leading number of a token and ignores what follows it, so "12;" gives 12. A token
    // that fails is consumed all the same.
    bool number(double& v) {
        std::string t;
        if (!text(t)) return false;
        std::istringstream s(t);
        return static_cast<bool>(s >> v);
    }
    // Goes through double, so "1e3" gives 1000 and "2.9" gives 2. The range test comes before the
    // cast, which is undefined for values outside int, and its negated form also refuses NaN.
    bool integer(int& v) {
        double d = 0;
        if (!number(d) || !(d > -2147483648.0 && d < 2147483648.0)) return false;
        v = static_cast<int>(d);
        return true;
    }

private:
    std::istream& in_;
    std::istringstream words_;
};

int fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return kMeshFailure;
}

}  // namespace

// The link's base name wins over the settings' file name; with neither the result is empty. The
// mesh input and the dumps share this name.
std::string sfemMeshName(const SfemMeshContext& ctx) {
    if (!ctx.link.meshBase.empty()) return ctx.link.meshBase;
    return ctx.settings != nullptr ? std::string(ctx.settings->rlgcfile) : std::string();
}

// Takes the sections in fixed order: nodes, segments, materials, limits. Records go straight into
// the context, so a failure part way leaves those already read in place.
int readMeshFileStream(SfemMeshContext& ctx, std::istream& in) {
    MeshTokens tokens(in);
    GeometryLists& lists = ctx.lists;
    std::string label;
    int nodeCount = 0;
    if (!tokens.integer(nodeCount) || nodeCount < 1) return fail("Invalid number of mesh nodes");
    for (int i = 0; i < nodeCount; ++i) {
        double x = 0, y = 0, value = 0;
        int marker = 0;
        // The label and the value are read only to step over them. A node's index is its position
        // from 0, whatever its label says, and segments refer to that index.
        if (!tokens.text(label) || !tokens.number(x) || !tokens.number(y) ||
            !tokens.number(value) || !tokens.integer(marker))
            return fail("Invalid number of mesh nodes");
        lists.points.push_back({x, y, marker});
        lists.growBounds(x, y);
    }
    int segmentCount = 0;
    if (!tokens.integer(segmentCount) || segmentCount < 1)
        return fail("Invalid number of segments in mesh");
    for (int i = 0; i < segmentCount; ++i) {
        int a = 0, b = 0, marker = 0;
        if (!tokens.text(label) || !tokens.integer(a) || !tokens.integer(b) ||
            !tokens.integer(marker))
            return fail("Invalid number of segments in mesh");
        // A segment must join stored points.
        if (a < 0 || b < 0 || a >= nodeCount || b >= nodeCount)
            return fail("Invalid number of segments in mesh");
        lists.segments.push_back({a, b, marker});
    }
    int materials = 0, ignored = 0;
    if (!tokens.integer(materials) || !tokens.integer(ignored))
        return fail("Invalid number of material inputs");
    ctx.state.materialCount = materials;
    MaterialTable& table = ctx.state.materials;
    for (int i = 0; i < materials; ++i) {
        int index = 0;
        double epsilon = 0;
        // Materials are numbered from 1 and may come in any order; a repeated index overwrites the
        // earlier value.
        if (!tokens.integer(index) || index < 1 || index > materials || !tokens.number(epsilon))
            return fail("Invalid number of material inputs");
        // The index is used directly, so index 3 needs four entries, 0 to 3.
        if (static_cast<size_t>(index) >= table.entries.size()) table.entries.resize(index + 1);
        table.entries[index].epsilon = epsilon;
    }
    double first = 0, second = 0;
    // The limits are optional: unless both parse and the first is positive, the stored ones stay
    // and the read still succeeds.
    if (tokens.number(first) && tokens.number(second) && first > 0) {
        ctx.state.meshLimits.maxArea = first;
        ctx.state.meshLimits.secondLimit = second;
    }
    return 0;
}

int readMeshFile(SfemMeshContext& ctx) {
    std::string name = sfemMeshName(ctx);
    std::ifstream in(name);
    if (!in) {
        std::fprintf(stderr, "Cannot load file %s !\n", name.c_str());
        return 1;
    }
    return readMeshFileStream(ctx, in);
}
