// Reader of 2-D Raphael-format geometry files: boxes, polygons, round shapes, the window and
// the conductor list, into FemGeometry; then the region builder.
#include "PolygonCheck.h"
#include "RunRecords.h"
#include "SfemMesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The values are positions in kKeywords: raphaelKeywordCode() returns an index into that table and
// act() switches on it as an enumerator. A new keyword goes at the same place in both lists; one
// entry out of step would shift the meaning of every keyword after it.
enum Keyword {
    kBlock = 0,
    kBox,
    kName,
    kCx,
    kCy,
    kW,
    kH,
    kWo,
    kHo,
    kDiel,
    kDielg,
    kTand,
    kVolt,
    kAng,
    kCurr,
    kPerm,
    kCircle,
    kRadius,
    kPolygon,
    kXn,
    kYn,
    kN,
    kNumpts,
    kWindow,
    kX1,
    kY1,
    kX2,
    kY2,
    kOptions,
    kUnit,
    kCapacitance,
    kPotential,
    kConductance,
    kInductance,
    kBndyTop,
    kBndyBottom,
    kBndyLeft,
    kBndyRight,
    kGeomScan,
    kOrlaFile,
    kWindClip,
    kGeomTole,
    kMeshFact,
    kScaleAll,
    kSetGrid,
    kMeshScnd,
    kFirstFloat
};

// Order decides what an abbreviation means, as the first entry that begins with it is taken: "C"
// is read as CX, "P" as PERM and "SFEM_MESH" as SFEM_MESH_FACT.
const char* const kKeywords[] = {"BLOCK",
                                 "BOX",
                                 "NAME",
                                 "CX",
                                 "CY",
                                 "W",
                                 "H",
                                 "WO",
                                 "HO",
                                 "DIEL",
                                 "DIELG",
                                 "TAND",
                                 "VOLT",
                                 "ANG",
                                 "CURR",
                                 "PERM",
                                 "CIRCLE",
                                 "RADIUS",
                                 "POLYGON",
                                 "XN",
                                 "YN",
                                 "N",
                                 "NUMPTS",
                                 "WINDOW",
                                 "X1",
                                 "Y1",
                                 "X2",
                                 "Y2",
                                 "OPTIONS",
                                 "UNIT",
                                 "CAPACITANCE",
                                 "POTENTIAL",
                                 "CONDUCTANCE",
                                 "INDUCTANCE",
                                 "BNDYTOP",
                                 "BNDYBOTTOM",
                                 "BNDYLEFT",
                                 "BNDYRIGHT",
                                 "SFEM_GEOM_SCAN",
                                 "SFEM_ORLA_FILE",
                                 "SFEM_WIND_CLIP",
                                 "SFEM_GEOM_TOLE",
                                 "SFEM_MESH_FACT",
                                 "SFEM_SCALE_ALL",
                                 "SET_GRID",
                                 "SFEM_MESH_SCND",
                                 "FIRST_FLOAT_INDEX"};
constexpr int kMaxPolygonVertices = 1000000;
constexpr int kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);

// Hands back the failure code so that a caller can report and leave in one return statement. The
// text is printed as it stands, so it brings its own newline.
int fail(const char* text) {
    std::fputs(text, stderr);
    return kMeshFailure;
}

// Integer value of a setting; out-of-range numbers are held at the ends of the range.
int toInt(double v) {
    // NaN is the one value unequal to itself. Converting it, or a number outside the int range, to
    // int is undefined in C++, so these cases are settled before the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(v);
}

// Turns a count of decimals into a length, 3 giving 0.001. Null settings or a count of 0 give 10^0
// = 1, which is not below 1, so the caller's own default in "outside" is used; negative counts end
// there too.
double geometryTolerance(const ModelSettings* settings, double outside) {
    int decimals = settings != nullptr ? settings->SFEMGEODECIMAL : 0;
    double tol = std::pow(10.0, -decimals);
    return (tol > 0.0 && tol < 1.0) ? tol : outside;
}

// Tells where the conductor list ends. The words are matched in capitals only, so "end" still
// counts as a name, while a token that starts with a quote or any other sign ends the list.
bool isStopToken(const std::string& t) {
    if (t == "END" || t.empty() || t[0] == '$') return true;
    if (!std::isalnum(static_cast<unsigned char>(t[0]))) return true;
    return t.rfind("CAPACITANCE", 0) == 0;
}

// Whitespace tokens of the conductor list: text between "#" marks and lines beginning with
// "*" are skipped.
class ListTokens {
public:
    // The line counter is the reader's own, held by reference, so messages about later statements
    // still give the right line after the list has been read.
    ListTokens(std::istream& in, int& lineNumber) : in_(in), lineNumber_(lineNumber) {}
    // Works through one buffered line and fetches another when it is used up. At the end of the
    // stream it returns false and leaves the token as it was.
    bool next(std::string& token) {
        for (;;) {
            while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_])))
                ++pos_;
            if (pos_ < line_.size()) {
                if (line_[pos_] == '#') {
                    // A "#" opens skipped text only where a token would start, so "a#b" stays one
                    // token. Without a closing mark on the same line the rest of that line is
                    // dropped; the skipping does not run on to the next line.
                    size_t close = line_.find('#', pos_ + 1);
                    pos_ = close == std::string::npos ? line_.size() : close + 1;
                    continue;
                }
                size_t end = pos_;
                while (end < line_.size() && !std::isspace(static_cast<unsigned char>(line_[end])))
                    ++end;
                token = line_.substr(pos_, end - pos_);
                pos_ = end;
                return true;
            }
            if (!std::getline(in_, line_)) return false;
            ++lineNumber_;
            pos_ = 0;
            // Clearing the line sends the loop back for another one. The star counts only in the
            // first column.
            if (!line_.empty() && line_[0] == '*') line_.clear();
        }
    }

private:
    std::istream& in_;
    int& lineNumber_;
    std::string line_;
    size_t pos_ = 0;
};

// What the reader must remember from one token or line to the next. The open shape lives here, so
// a box or polygon may spread its keywords over several lines.
struct ReaderState {
    enum class Shape { None, Box, Polygon } shape = Shape::None;
    // Guards against two boxes on one line with an incomplete first one. line_() sets it to 1, BOX
    // to 0, and each DIEL or VOLT of a box adds 1; a further BOX on that line is accepted only
    // when the value is 1 again.
    int boxLine = 1;
    // Slot of the next polygon point: XN fills it, YN fills it and moves on. closeShape() compares
    // it with the promised count.
    int vertexIndex = 0;
    // Numbers the materials in file order, boxes and polygons together, starting at 1.
    int dielectricCount = 0;
    int voltCount = 0;
    bool afterWindow = false;
};

// A listed name that begins with the shape's name marks the shape, the last such name winning;
// a name equal to the shape's whole name wins over those that only begin with it, so that
// "signal1" stays apart from "signal10" and on.
void assignConductorMarkers(FemGeometry& g, const std::vector<std::string>& names) {
    auto apply = [&](const std::string& shapeName, int conductorId, int& marker) {
        // Dielectrics have id 0 and keep the marker that DIEL gave them.
        if (conductorId == 0) return;
        // A conductor that the list does not name is treated as ground.
        marker = kMarkerGround;
        size_t offset = (!shapeName.empty() && shapeName[0] == '"') ? 1 : 0;
        // Short names stay at ground. With fewer than two characters size() - 2 would wrap round,
        // and with exactly two the compared length would be 0, which matches every listed name.
        if (shapeName.size() <= 2) return;
        // A stored name such as "sig1" still has both its quotes, six characters in all; offset 1
        // and length 4 leave sig1 for the comparison.
        size_t length = shapeName.size() - 2;
        bool exact = false;
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k].compare(0, length, shapeName, offset, length) != 0) continue;
            // A listed name keeps the ";" that ends it.
            const bool whole = names[k].size() == length ||
                               (names[k].size() == length + 1 && names[k][length] == ';');
            // For shape sig1 and the list sig10 sig1; the first name matches as a prefix, then the
            // second replaces it as a whole match. After that only another whole match can change
            // the marker.
            if (exact && !whole) continue;
            exact = exact || whole;
            // The position in the list becomes the conductor number, so the order of the names is
            // part of the input.
            marker = static_cast<int>(k) + kMarkerFirstConductor;
        }
    };
    for (RaphaelBox& b : g.boxes) apply(b.name, b.conductorId, b.marker);
    for (RaphaelPolygon& p : g.polygons) apply(p.name, p.conductorId, p.marker);
}

// Reads the stream in a single pass. run() takes lines, line_() turns their tokens into keyword
// codes, act() applies each code to the shape opened last, closeShape() checks a finished polygon
// and finish() starts the mesh builder. The geometry is written straight into the context, so
// after a failure it holds whatever had been read by then.
class RaphaelReader {
public:
    RaphaelReader(SfemMeshContext& ctx, std::istream& in)
        : ctx_(ctx), in_(in), g_(ctx.state.geometry) {}

    int run() {
        std::string line;
        while (std::getline(in_, line)) {
            ++lineNumber_;
            if (line.size() > static_cast<size_t>(kMaxLineLength))
                return fail("Input file syntax error\n");
            std::vector<std::string> tokens = splitRaphaelLine(line);
            // Past this test the first token has at least one character, which the first[0] checks
            // below rely on.
            if (tokens.empty()) continue;
            const std::string& first = tokens[0];
            // Has to come before the comment test, which would skip this line too for its "$". The
            // word must be a token of its own: "$ END" stops the reading, "$END" is passed over as
            // a comment.
            if (first[0] == '$' && tokens.size() > 1 && (tokens[1] == "end" || tokens[1] == "END"))
                break;
            if (first[0] == '!' || first[0] == '$' || first[0] == '*') continue;
            // The whole line is skipped, so its DIEL or VOLT is not counted either and the balance
            // that WINDOW checks still holds. A mode set by the file itself acts only on the lines
            // after that statement.
            if (ctx_.state.orlaFileMode != 0 && raphaelKeywordCode(first) == kBox &&
                thinBox(tokens))
                continue;
            int status = line_(tokens);
            if (status != 0) return status;
        }
        return finish();
    }

private:
    // Judges by the first H on the line. A box line without any H is kept, whereas an H without a
    // number reads as 0 and counts as thin.
    bool thinBox(const std::vector<std::string>& tokens) const {
        double tol = geometryTolerance(ctx_.settings, 0.05);
        for (const std::string& t : tokens)
            if (raphaelKeywordCode(t) == kH) return raphaelValue(t) < tol;
        return false;
    }

    // Gives null unless the shape being read is a box, so that a keyword outside any box cannot
    // change the last one stored.
    RaphaelBox* box() {
        return (st_.shape == ReaderState::Shape::Box && !g_.boxes.empty()) ? &g_.boxes.back()
                                                                           : nullptr;
    }
    RaphaelPolygon* polygon() {
        return (st_.shape == ReaderState::Shape::Polygon && !g_.polygons.empty())
                   ? &g_.polygons.back()
                   : nullptr;
    }

    // Applies the tokens from left to right until one is not a keyword; the rest of the line is
    // then ignored without an error. No blank may stand around "=": in "W = 1" the W gets 0, and
    // the lone "=" has no keyword and ends the line.
    int line_(const std::vector<std::string>& tokens) {
        st_.boxLine = 1;
        for (size_t i = 0; i < tokens.size(); ++i) {
            int code = raphaelKeywordCode(tokens[i]);
            if (code < 0) break;
            if (code == kCapacitance) {
                ctx_.state.outputMode = 0;
                // The list takes over the rest of this line and may read further lines from the
                // stream itself, so nothing here may go on with the tokens.
                return conductorList(tokens, i + 1);
            }
            int status = act(code, tokens[i]);
            if (status != 0) return status;
        }
        return 0;
    }

    int act(int code, const std::string& token) {
        // Computed for every keyword, since a token without a number simply gives 0.
        double v = raphaelValue(token);
        FemState& s = ctx_.state;
        // These pointers are for the shape open before this token. Cases that add a shape must not
        // use them afterwards, because growing the vector may move its elements.
        RaphaelBox* b = box();
        RaphaelPolygon* p = polygon();
        switch (code) {
            case kBlock:
                return fail("Error: Cannot process 3D input.\n");
            case kBox:
                // The previous shape has to be closed first: once the new one is added, polygon()
                // no longer reaches the old one.
                if (const int status = closeShape()) return status;
                if (st_.boxLine != 1) return kMeshFailure;
                st_.boxLine = 0;
                g_.boxes.emplace_back();
                st_.shape = ReaderState::Shape::Box;
                break;
            case kName: {
                size_t eq = token.find('=');
                std::string value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
                // Drops the last character, whatever it is: NAME="sig1"; is stored as "sig1" with
                // both quotes, the form that assignConductorMarkers() takes apart.
                if (!value.empty()) value.pop_back();
                if (value.size() > static_cast<size_t>(kMaxNameLength))
                    return fail("Too long signal name");
                if (b != nullptr) b->name = value;
                if (p != nullptr) p->name = value;
                break;
            }
            case kCx:
            case kCy: {
                // A centre given while neither a circle nor a box is open lands in scratch_ and is
                // forgotten, rather than being an error.
                double& target = (p != nullptr && p->round) ? (code == kCx ? p->cx : p->cy)
                                 : (b != nullptr)           ? (code == kCx ? b->cx : b->cy)
                                                            : scratch_;
                target = v;
                break;
            }
            case kW:
                if (b != nullptr) b->w = v;
                break;
            case kH:
                if (b != nullptr) b->h = v;
                break;
            case kDiel:
                // After WINDOW, DIEL describes the background material and no longer counts as a
                // shape's dielectric.
                if (st_.afterWindow) {
                    g_.windowEpsilon = v;
                    break;
                }
                ++st_.dielectricCount;
                s.materialCount = st_.dielectricCount;
                if (b != nullptr) {
                    b->epsilon = v;
                    b->marker = st_.dielectricCount;
                    ++st_.boxLine;
                } else if (p != nullptr) {
                    p->epsilon = v;
                    p->region = st_.dielectricCount;
                }
                break;
            // These are refused while the keywords under default are ignored, so a file that uses
            // them stops here with a message.
            case kDielg:
            case kTand:
            case kAng:
                return fail("Unsupported parameter in RLGRP input\n");
            case kVolt: {
                ++st_.voltCount;
                int k = st_.voltCount;
                // The sign records whether the potential is zero. As k starts at 1 the id is never
                // 0, the value by which the other code knows a dielectric. The first VOLT=1 gives
                // id 1 and marker 3; a second one, VOLT=0, gives id -2 and marker 4.
                int id = v != 0.0 ? k : -k;
                if (b != nullptr) {
                    b->volt = v;
                    b->conductorId = id;
                    // Holds only until a CAPACITANCE list is read, which marks the conductors
                    // afresh by name.
                    b->marker = k + 2;
                    ++st_.boxLine;
                } else if (p != nullptr) {
                    p->volt = v;
                    p->conductorId = id;
                    p->marker = k + 2;
                }
                break;
            }
            case kCircle:
            case kPolygon:
                if (const int status = closeShape()) return status;
                shapeLine_ = lineNumber_;
                g_.polygons.emplace_back();
                g_.polygons.back().round = code == kCircle;
                st_.shape = ReaderState::Shape::Polygon;
                st_.vertexIndex = 0;
                break;
            case kRadius:
                if (p != nullptr) {
                    p->radius = v;
                    // Works from the centre and count known so far. closeShape() computes a
                    // circle's points again, so CX, CY or N may still follow RADIUS.
                    for (int j = 0; j < p->vertexCount; ++j) {
                        double angle = 2.0 * M_PI * j / p->vertexCount;
                        p->xs[j] = p->cx + v * std::cos(angle);
                        p->ys[j] = p->cy + v * std::sin(angle);
                    }
                }
                break;
            case kXn:
            case kYn:
                // The arrays get their length from N or NUMPTS, so that count has to come before
                // the points, and a point beyond it is refused instead of being written past the
                // end.
                if (p == nullptr || st_.vertexIndex >= p->vertexCount)
                    return fail("Input file syntax error\n");
                (code == kXn ? p->xs : p->ys)[st_.vertexIndex] = v;
                // YN completes a pair, so each point is written XN first and then YN.
                if (code == kYn) ++st_.vertexIndex;
                break;
            case kN:
            case kNumpts: {
                int n = toInt(v);
                // A count no file could fill would only reserve memory.
                if (n < 1 || n > kMaxPolygonVertices || p == nullptr)
                    return fail("Input file syntax error\n");
                p->vertexCount = n;
                // A repeated count starts the outline again: points already read are wiped and the
                // index goes back to 0.
                p->xs.assign(n, 0.0);
                p->ys.assign(n, 0.0);
                st_.vertexIndex = 0;
                break;
            }
            case kWindow: {
                if (const int status = closeShape()) return status;
                windowLine_ = lineNumber_;
                int shapes = static_cast<int>(g_.boxes.size() + g_.polygons.size());
                // Each shape is expected to bring one DIEL or one VOLT, so three boxes and a
                // polygon need four of them in total. Only the sum is compared, and a mismatch
                // fails without a message.
                if (st_.dielectricCount + st_.voltCount != shapes) return kMeshFailure;
                st_.afterWindow = true;
                st_.shape = ReaderState::Shape::None;
                break;
            }
            case kX1:
                g_.x1 = v;
                break;
            case kY1:
                g_.y1 = v;
                break;
            case kX2:
                g_.x2 = v;
                break;
            case kY2:
                g_.y2 = v;
                break;
            case kPotential:
                // In this mode the region builder numbers the conductors by itself, in place of
                // the markers set here.
                s.outputMode = 1;
                break;
            case kBndyTop:
                g_.bndyTop = toInt(v);
                break;
            case kBndyBottom:
                g_.bndyBottom = toInt(v);
                break;
            case kBndyLeft:
                g_.bndyLeft = toInt(v);
                break;
            case kBndyRight:
                g_.bndyRight = toInt(v);
                break;
            case kGeomScan:
                s.geomScan = toInt(v);
                break;
            case kOrlaFile:
                s.orlaFileMode = toInt(v);
                break;
            case kWindClip:
                s.windowClip = toInt(v);
                break;
            case kGeomTole:
                // This writes to the caller's settings, and later calls of geometryTolerance() see
                // it. The clamp keeps the number within int8_t, where a plain cast could change
                // its value.
                if (ctx_.settings != nullptr)
                    ctx_.settings->SFEMGEODECIMAL =
                        static_cast<int8_t>(std::clamp(toInt(v), -128, 127));
                break;
            case kMeshFact:
                // Zero, negative numbers and NaN all fail the comparison and give 1.
                s.meshFactor = v > 0.0 ? v : 1.0;
                break;
            case kScaleAll:
                s.scaleAll = toInt(v);
                break;
            case kSetGrid:
                s.gridSize = toInt(v);
                break;
            case kMeshScnd:
                // A node count that is already 3 or 6 is left alone. Otherwise the value is
                // tripled, so 1 gives 3 and 2 gives 6, while 5 gives 15 and falls back to 3. The
                // clamp keeps the product from overflowing.
                if (s.elementNodes != 3 && s.elementNodes != 6)
                    s.elementNodes = 3 * std::clamp(toInt(v), -1000, 1000);
                if (s.elementNodes != 6) s.elementNodes = 3;
                break;
            case kFirstFloat:
                if (ctx_.settings != nullptr) ctx_.settings->firstFloat = toInt(v);
                break;
            default:  // WO, HO, CURR, PERM, OPTIONS, UNIT, CONDUCTANCE, INDUCTANCE
                break;
        }
        return 0;
    }

    // Collects the names after CAPACITANCE and marks the conductors by them. The list runs on to
    // further lines only if this one has a name and no stop token; with no name at all, every
    // conductor read so far becomes ground.
    int conductorList(const std::vector<std::string>& tokens, size_t from) {
        std::vector<std::string> names;
        bool stopped = false;
        for (size_t i = from; i < tokens.size(); ++i) {
            if (isStopToken(tokens[i])) {
                stopped = true;
                break;
            }
            names.push_back(tokens[i]);
        }
        if (!names.empty() && !stopped) {
            ListTokens more(in_, lineNumber_);
            std::string t;
            while (more.next(t) && !isStopToken(t)) names.push_back(t);
        }
        // Reaches only shapes already read, so a conductor that follows the list keeps the marker
        // from its VOLT.
        assignConductorMarkers(g_, names);
        return 0;
    }

    // A refusal of the file's own statements, with the line that made them.
    int failAt(int line, const std::string& text) const {
        const std::string& file = ctx_.link.geometryFile;
        std::fprintf(stderr, "ORLA input error: %s%sline %d: %s\n", file.c_str(),
                     file.empty() ? "" : " ", line, text.c_str());
        return kMeshFailure;
    }

    // The polygon or circle being read is complete when the next shape, the WINDOW or the end
    // of the file comes: it must have its points (a shape without them lost its conductor).
    int closeShape() {
        // Must be fetched before the shape is set to None, since polygon() looks at that state. An
        // open box gives null here and needs no check.
        RaphaelPolygon* p = polygon();
        st_.shape = ReaderState::Shape::None;
        if (p == nullptr) return 0;
        const char* kind = p->round ? "CIRCLE" : "POLYGON";
        if (p->vertexCount < 3)
            return failAt(shapeLine_,
                          std::string(kind) + " needs N (its number of points) of at least 3");
        if (p->round) {
            // Written as a negation so that a NaN radius is refused as well.
            if (!(p->radius > 0)) return failAt(shapeLine_, "CIRCLE needs a positive RADIUS");
            // The points from the shape's final centre, radius and count, in any order.
            for (int j = 0; j < p->vertexCount; ++j) {
                // The points run anticlockwise from the right-hand side: with four points, centre
                // 0 and radius 1 they are (1,0), (0,1), (-1,0) and (0,-1), up to rounding.
                const double angle = 2.0 * M_PI * j / p->vertexCount;
                p->xs[j] = p->cx + p->radius * std::cos(angle);
                p->ys[j] = p->cy + p->radius * std::sin(angle);
            }
            return 0;
        }
        if (st_.vertexIndex != p->vertexCount)
            return failAt(shapeLine_, "POLYGON gives " + std::to_string(st_.vertexIndex) +
                                          " of its " + std::to_string(p->vertexCount) +
                                          " points (XN and YN pairs)");
        if (polygonCrossesItself(p->xs.data(), p->ys.data(), p->vertexCount))
            return failAt(shapeLine_, "the POLYGON's outline crosses itself");
        return 0;
    }

    // Runs once after the last line: it checks what can be judged only at the end, settles the
    // settings that environment variables may change, and then calls one of the builders. The
    // checks come first, so no builder sees an open shape or a reversed window.
    int finish() {
        FemState& s = ctx_.state;
        if (const int status = closeShape()) return status;
        // A file without a WINDOW statement leaves windowLine_ at 0 and skips this test.
        if (windowLine_ > 0 && !(g_.x1 < g_.x2 && g_.y1 < g_.y2))
            return failAt(windowLine_, "the WINDOW needs X1 below X2 and Y1 below Y2");
        // At least one box is required; a file of polygons alone is refused.
        if (g_.boxes.empty()) return fail("ERROR: Input is not 2D raphael.\n");
        // All four sides leave the reader as Neumann, whatever the BNDY statements stored.
        g_.bndyTop = g_.bndyBottom = g_.bndyLeft = g_.bndyRight = kMarkerNeumann;

        double factor = s.meshFactor;
        if (const char* env = std::getenv("SFEM_MESH_FACTOR")) factor = std::atof(env);
        // The environment can lower the file's factor but not raise it: with 2 in the file, 0.5
        // gives 0.5 and 3 leaves 2. Text that is not a number reads as 0 and ends up as 1 below.
        factor = std::min(factor, s.meshFactor);
        if (!(factor > 0.0)) factor = 1.0;
        s.meshFactor = factor;
        if (ctx_.settings != nullptr) ctx_.settings->SFEMGLMESHFACT = factor;

        // Here the environment replaces the file's value outright, and anything other than 0 or 1
        // counts as 1.
        if (const char* env = std::getenv("SFEM_GEOM_SCAN")) s.geomScan = std::atoi(env);
        if (s.geomScan < 0 || s.geomScan > 1) s.geomScan = 1;
        // Runs in file order and before the builder, because each box is fitted to levels left by
        // the ones before it.
        if (s.geomScan != 0)
            for (RaphaelBox& b : g_.boxes) sfemMergeLevel(ctx_, b);

        s.boxCount = static_cast<int>(g_.boxes.size());
        s.polygonCount = static_cast<int>(g_.polygons.size());
        // The refine flag takes precedence over SFEM_NONGPC; without either, the polygon clipping
        // builder is used.
        int status =
            s.refineFlag != 0 ? sfemGridTest(ctx_)
            : std::getenv("SFEM_NONGPC") != nullptr
                ? sfemDirectRectangles(ctx_, s.boxCount, st_.dielectricCount, st_.voltCount)
                : sfemClippingBuilder(ctx_, s.boxCount, st_.dielectricCount);
        if (status != 0) return status;
        // The variable only has to exist, even empty. The status of this write then becomes the
        // result of the whole read.
        if (std::getenv("FEM_MESH_DATA") != nullptr)
            return writeTrianglePoly(ctx_.link.geometryFile, nullptr, &ctx_.lists);
        return 0;
    }

    SfemMeshContext& ctx_;
    std::istream& in_;
    FemGeometry& g_;
    ReaderState st_;
    double scratch_ = 0.0;
    int lineNumber_ = 0;
    int shapeLine_ = 0;   // line of the statement that opened the current polygon or circle
    int windowLine_ = 0;  // line of the WINDOW statement
};

}  // namespace

// Cuts at blanks, brackets and commas, and at "\r" so that lines with Windows endings work. "="
// and ";" stay in the tokens: "BOX CX=0,CY=1;" gives BOX, CX=0 and CY=1;.
std::vector<std::string> splitRaphaelLine(const std::string& line) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == ',') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

// Compares the part before "=" without regard to case, whole words first and abbreviations after.
// Without the first pass "N" would be taken for NAME, which stands earlier in the table. A word
// that begins no keyword gives -1.
int raphaelKeywordCode(const std::string& token) {
    std::string keyword = token.substr(0, token.find('='));
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An empty keyword begins every entry and would otherwise be read as BLOCK.
    if (keyword.empty()) return -1;
    for (int i = 0; i < kKeywordCount; ++i)
        if (keyword == kKeywords[i]) return i;
    for (int i = 0; i < kKeywordCount; ++i)
        if (std::string(kKeywords[i]).compare(0, keyword.size(), keyword) == 0) return i;
    return -1;
}

// Reads the number right after "=" and ignores what follows it, so "W=2.5;" gives 2.5. A missing
// or unreadable number gives 0, which callers cannot tell from a written zero.
double raphaelValue(const std::string& token) {
    size_t eq = token.find('=');
    if (eq == std::string::npos) return 0.0;
    double v = 0.0;
    if (std::sscanf(token.c_str() + eq + 1, "%lf", &v) != 1) return 0.0;
    return v;
}

// Closes small gaps and overlaps between stacked boxes by moving a box's bottom to a known level
// while its top stays. With level 1.0, tolerance 1e-4 and a box from 1.00002 to 2.00002, the gap
// of 2e-5 makes h 1.00002 and cy 1.50001.
void sfemMergeLevel(SfemMeshContext& ctx, RaphaelBox& box) {
    double tol = ctx.state.orlaFileMode != 0 ? geometryTolerance(ctx.settings, 0.05)
                                             : geometryTolerance(ctx.settings, 1e-4);
    double bottom = box.cy - box.h / 2.0;
    double top = box.cy + box.h / 2.0;
    for (double d : ctx.lists.levels) {
        double gap = std::fabs(bottom - d);
        // A bottom already on the level needs no move, so the search goes on. The first level
        // within tolerance wins, and a box that was moved does not add its own top.
        if (gap > 1e-30 && gap <= tol) {
            box.h = top - d;
            box.cy = (d + top) / 2.0;
            return;
        }
    }
    // Once the list is full, further tops are left out without an error.
    if (ctx.lists.levels.size() < static_cast<size_t>(kMaxLevels)) ctx.lists.levels.push_back(top);
}

// Resets the geometry, the window clip and the mesh factor before reading. Other settings in the
// state, such as orlaFileMode or geomScan, carry over from before the call.
int sfemReadRaphael2dStream(SfemMeshContext& ctx, std::istream& in) {
    FemState& s = ctx.state;
    s.hasGeometry = true;
    s.geometry = FemGeometry{};
    s.windowClip = 0;
    s.meshFactor = 1.0;
    RaphaelReader reader(ctx, in);
    return reader.run();
}

int sfemReadRaphael2d(SfemMeshContext& ctx) {
    std::ifstream in(ctx.link.geometryFile);
    if (!in) return kMeshFailure;
    return sfemReadRaphael2dStream(ctx, in);
}

// Kind 1 only prints a notice, and it returns 0 just as unknown kinds do, so 0 does not prove that
// a geometry was read.
int sfemReadGeometryFile(SfemMeshContext& ctx, int kind) {
    switch (kind) {
        case 0:
            return sfemReadRaphael2d(ctx);
        case 1:
            std::printf("MaskTran input not supported as yet\n");
            return 0;
        case 2:
            return readMeshFile(ctx);
        default:
            return 0;
    }
}

// Sends the input to its reader after checking that the file kind fits the input type. The area
// limit is copied into the mesh limits only on success, and an unknown input type also gets that
// far.
int sfemSetGeometry(SfemMeshContext& ctx, int inputType, int fileKind, ConductorRecord* conductor) {
    int status = 0;
    switch (inputType) {
        case kInputStack:
            status = sfemStackGeometry(ctx);
            break;
        case kInputConductor:
            if (conductor == nullptr) return kGeometryInconsistent;
            status = sfemAddConductor(ctx, *conductor);
            break;
        case kInputRaphaelFile:
            if (fileKind != 0) return kGeometryInconsistent;
            status = sfemReadGeometryFile(ctx, 0);
            break;
        case kInputMeshFile:
            if (fileKind != 2) return kGeometryInconsistent;
            status = sfemReadGeometryFile(ctx, 2);
            break;
        default:
            break;
    }
    if (status != 0) return status;
    ctx.state.meshLimits.maxArea = ctx.link.maxArea;
    return 0;
}
