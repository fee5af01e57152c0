/*
 * Holds the geometry, settings and result matrix of a solver session. Boxes, polygons, points,
 * connections and terminals are copied into linked lists; sessionGroupTerminals turns the
 * terminals into labelled groups of points, and the number of groups sizes the matrix that
 * sessionAllocResult makes. Its numbers are then read back as rows by sessionGetResult, or scaled
 * into a caller's array by sessionTakeResult. Grouping has to follow the last change of terminals,
 * since adding or clearing them drops the groups.
 */
#include "Session.h"

#include "MemoryBudget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Payload of a connection (two point ids) and of a terminal, where a is the point id and b the
// second number given with it.
struct PointPair {
    int32_t a, b;
};

// Frees the chain from this node to its end, with both payload blocks of each node; a single node
// must be cut from its successor first.
void freeNodes(SessionInputNode* node) {
    while (node != nullptr) {
        SessionInputNode* next = node->next;
        std::free(node->data);
        std::free(node->data2);
        std::free(node);
        node = next;
    }
}

// Appends at the tail, so a list keeps the order of insertion, which decides between overlapping
// boxes in the searches below. The copy is shallow: a pointer inside the record still leads to the
// caller's memory.
SessionInputNode* appendNode(SessionInputNode** list, int type, const void* data, size_t size) {
    auto* node = static_cast<SessionInputNode*>(checkedCalloc(1, sizeof(SessionInputNode)));
    node->type = type;
    node->data = checkedCalloc(1, size);
    std::memcpy(node->data, data, size);
    SessionInputNode** at = list;
    while (*at != nullptr) at = &(*at)->next;
    *at = node;
    return node;
}

// Leaves null pointers and a count of zero behind, so a second call in a row does nothing.
void freeGroups(orlaSession* s) {
    for (int g = 0; g < s->groupCount && s->groupMembers != nullptr; ++g)
        std::free(s->groupMembers[g]);
    std::free(s->groupMembers);
    std::free(s->groupSizes);
    std::free(s->groupLabels);
    s->groupMembers = nullptr;
    s->groupSizes = nullptr;
    s->groupLabels = nullptr;
    s->groupCount = 0;
}

// Edges count as inside, so a point on the common edge of two touching boxes lies in both.
bool contains(const SessionBox& b, double x, double z) {
    return x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1;
}

// Point ids are given by the caller and not checked for repeats; of two equal ones the first added
// is found.
const SessionPoint* pointById(const orlaSession* s, int id) {
    for (const SessionInputNode* n = s->points; n != nullptr; n = n->next)
        if (n->id == id) return static_cast<const SessionPoint*>(n->data);
    return nullptr;
}

}  // namespace

// Numbering restarts at 1, so an id kept from before may later name another input. Planes,
// parameters and the result matrix stay.
void sessionEmptyGeometry(orlaSession* s) {
    freeNodes(s->inputs);
    freeNodes(s->terminals);
    freeNodes(s->points);
    freeNodes(s->connections);
    s->inputs = s->terminals = s->points = s->connections = nullptr;
    freeGroups(s);
    s->nextId = 1;
}

// On failure the handle is null and the return value -1. The zeroed session gets default planes
// that are all marked absent; codes 11 to 13 of sessionSetParameter switch them on.
int inductSessionCreate(orlaSession** handle, const char* name) {
    auto* s = static_cast<orlaSession*>(std::calloc(1, sizeof(orlaSession)));
    if (s == nullptr) {
        std::fprintf(stderr, "***** Memory error...\n");
        std::fprintf(stderr, "***** orlaSession not allocated!!!\n");
        orlaNoteMemoryShortfall(sizeof(orlaSession), orlaAvailableBytes());
        std::fprintf(stderr, "%s\n", orlaMemorySizeText().c_str());
        *handle = nullptr;
        return -1;
    }
    std::snprintf(s->name, sizeof s->name, "%s", name != nullptr ? name : "");
    s->substrate = SessionPlane{0, 10000.0, 760.0, 0};
    s->topPlane = SessionPlane{0, 5e7, 25.0, 0};
    s->backPlane = SessionPlane{0, 5e7, 5.0, 0};
    s->nextId = 1;
    s->unit = 1e-6;
    *handle = s;
    return 0;
}

// Accepts null. The groups are freed again inside sessionEmptyGeometry, which is harmless because
// the first call left them null. The caller's own pointer still holds the old address afterwards.
int inductSessionRelease(orlaSession* s) {
    if (s == nullptr) return 0;
    freeGroups(s);
    sessionEmptyGeometry(s);
    std::free(s->result);
    std::free(s);
    return 0;
}

// Only the latest message is kept, cut to the buffer's size. Level -1 marks an error, -2 a
// warning, and other levels information.
void sessionMessage(orlaSession* s, int level, const char* text) {
    const char* format = level == -1 ? "-E- %s" : (level == -2 ? "-W- %s" : "-I- %s");
    std::snprintf(s->message, sizeof s->message, format, text);
}

// The type decides how many bytes are read from record, so it must match what the pointer leads
// to. An unknown type is refused before an id is used up or the list changes.
int sessionAddInput(orlaSession* s, const void* record, int type, int value, int* id) {
    SessionInputNode* node = nullptr;
    if (type == 0) {
        node = appendNode(&s->inputs, type, record, sizeof(SessionBox));
    } else if (type == 1) {
        const auto* p = static_cast<const SessionPolygon*>(record);
        node = appendNode(&s->inputs, type, record, sizeof(SessionPolygon));
        // The copy owns its coordinates: x then z in one block behind data2.
        const size_t n = p->count > 0 ? static_cast<size_t>(p->count) : 0;
        auto* coords = static_cast<double*>(checkedCalloc(2 * n, sizeof(double)));
        if (n > 0) {
            std::memcpy(coords, p->x, n * sizeof(double));
            std::memcpy(coords + n, p->z, n * sizeof(double));
        }
        // freeNodes releases the block through data2; x and z of the copy point into it and must
        // not be freed themselves. With 4 points it holds 8 doubles, x at 0 to 3 and z at 4 to 7.
        node->data2 = coords;
        // Until x and z are redirected here, the copied record still points at the caller's
        // arrays.
        auto* copy = static_cast<SessionPolygon*>(node->data);
        copy->x = coords;
        copy->z = coords + n;
    } else if (type == 2 || type == 3) {
        node = appendNode(&s->inputs, type, record, sizeof(SessionOpaque));
    } else {
        s->lastCode = -1;
        sessionMessage(s, -1, "Unrecognized Input Data Struct");
        return -1;
    }
    node->id = s->nextId++;
    node->value = value;
    s->resultsValid = 0;
    if (id != nullptr) *id = node->id;
    return 0;
}

int sessionDeleteInput(orlaSession* s, int id) {
    if (s->inputs == nullptr) {
        s->lastCode = -2;
        sessionMessage(s, -2, "No Geometry Exists");
        return -2;
    }
    // Walks the links instead of the nodes, so the first node is taken out by the same assignment
    // as a later one.
    for (SessionInputNode** at = &s->inputs; *at != nullptr; at = &(*at)->next) {
        if ((*at)->id != id) continue;
        SessionInputNode* gone = *at;
        *at = gone->next;
        // Without this cut freeNodes would also free the rest of the list, which the session still
        // uses.
        gone->next = nullptr;
        freeNodes(gone);
        s->resultsValid = 0;
        return 0;
    }
    s->lastCode = -2;
    sessionMessage(s, -2, "Not a Valid Id");
    return -2;
}

// The id is the caller's and does not come from nextId; connections and terminals refer to the
// point by it.
int sessionAddPoint(orlaSession* s, const SessionPoint* point, int id) {
    appendNode(&s->points, 5, point, sizeof(SessionPoint))->id = id;
    s->resultsValid = 0;
    return 0;
}

// Groups already built stay as they are; a new connection counts from the next
// sessionGroupTerminals call on.
int sessionAddConnection(orlaSession* s, int pointA, int pointB) {
    const PointPair pair{pointA, pointB};
    appendNode(&s->connections, 6, &pair, sizeof pair);
    s->resultsValid = 0;
    return 0;
}

// The label decides the group: terminals with equal labels end up in the same one. The groups
// built so far no longer fit the list and are dropped.
int sessionAddTerminal(orlaSession* s, int pointId, int second, int label) {
    const PointPair pair{pointId, second};
    appendNode(&s->terminals, 7, &pair, sizeof pair)->value = label;
    s->resultsValid = 0;
    freeGroups(s);
    return 0;
}

void sessionClearTerminals(orlaSession* s) {
    freeNodes(s->terminals);
    freeNodes(s->points);
    s->terminals = s->points = nullptr;
    freeGroups(s);
    // Numbering restarts, but after the inputs that stay, so that ids remain unique.
    int last = 0;
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        last = std::max(last, n->id);
    // With inputs 2 and 5 left, the next id is 6; with none left it is 1 again.
    s->nextId = last + 1;
    s->resultsValid = 0;
}

int sessionSetParameter(orlaSession* s, double value, int code) {
    // Real-valued settings pass through here too; a huge one must not overflow the integer view.
    const int32_t integer = clampToInt32(value);
    switch (code) {
        case 2:
            s->solverCode = integer;
            break;
        case 3:
            // In kHz: sessionGetResult multiplies it by 1000 when it turns a reactance into an
            // inductance.
            s->frequency = value;
            break;
        case 4:
            s->scale = value;
            break;
        case 10:
            s->loopMode = integer;
            break;
        // The three presence flags also enter sessionResultSize, so they have to be set before the
        // result is allocated.
        case 11:
            s->substrate.present = integer;
            break;
        case 12:
            s->topPlane.present = integer;
            break;
        case 13:
            s->backPlane.present = integer;
            break;
        case 14:
            s->rlgrpGeometry = integer;
            break;
        case 18:
            s->inductResidError = value;
            break;
        case 19:
            s->inductRegridThresh = value;
            break;
        case 20:
            s->inductRegridFac = value;
            break;
        case 21:
            s->inductMaxRegrid = integer;
            break;
        case 22:
            s->inductPrecond = integer;
            break;
        case 23:
            s->raphaelIterChgTol = value;
            break;
        case 24:
            s->raphaelRegridRatio = value;
            break;
        case 25:
            s->raphaelMaxRegrid = integer;
            break;
        case 26:
            s->raphaelInitGrid = integer;
            break;
        case 27:
            s->cubeResidError = value;
            break;
        case 28:
            s->cubeRegridThresh = value;
            break;
        case 29:
            s->cubeRegridFac = value;
            break;
        case 30:
            s->cubeMaxRegrid = integer;
            break;
        case 31:
            s->cubeGridResol = value;
            break;
        default:
            sessionMessage(s, -1, "invalid parameter code");
            return -1;
    }
    return 0;
}

// Searches only boxes stored with value 0, and the first added wins where several hold the point.
// The node stays the session's and is gone once its input is deleted.
SessionInputNode* sessionFindBoxAt(orlaSession* s, const SessionPoint* p) {
    for (SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->type == 0 && n->value == 0 &&
            contains(*static_cast<SessionBox*>(n->data), p->x, p->z))
            return n;
    return nullptr;
}

int sessionBoxIdOfPoint(orlaSession* s, int pointId) {
    const SessionPoint origin{0, 0, 0};
    const SessionPoint* p = pointById(s, pointId);
    // An unknown id is looked up as a point at the origin, so it can still yield a box. A return
    // of 0 means that no box holds the point, as ids start at 1.
    if (p == nullptr) p = &origin;
    for (SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->type == 0 && n->value == 0 &&
            contains(*static_cast<SessionBox*>(n->data), p->x, p->z))
            return n->id;
    return 0;
}

// With all at zero, only inputs of value 0 or 1 count. If nothing counts, the minima stay at plus
// infinity and the maxima at minus infinity, which a caller can tell by xMin > xMax. An input that
// counts but is neither box nor polygon ends the scan with -1, the limits then covering just the
// inputs before it.
int sessionBoundingBox(orlaSession* s, int all, double* xMin, double* xMax, double* zMin,
                       double* zMax) {
    *xMin = *zMin = HUGE_VAL;
    *xMax = *zMax = -HUGE_VAL;
    for (SessionInputNode* n = s->inputs; n != nullptr; n = n->next) {
        if (!all && n->value != 0 && n->value != 1) continue;
        if (n->type == 0) {
            const auto* b = static_cast<SessionBox*>(n->data);
            *xMin = std::fmin(*xMin, b->x0);
            *xMax = std::fmax(*xMax, b->x1);
            *zMin = std::fmin(*zMin, b->z0);
            *zMax = std::fmax(*zMax, b->z1);
        } else if (n->type == 1) {
            const auto* p = static_cast<SessionPolygon*>(n->data);
            for (int i = 0; i < p->count; ++i) {
                *xMin = std::fmin(*xMin, p->x[i]);
                *xMax = std::fmax(*xMax, p->x[i]);
                *zMin = std::fmin(*zMin, p->z[i]);
                *zMax = std::fmax(*zMax, p->z[i]);
            }
        } else {
            sessionMessage(s, -1, "Unrecognized data type");
            return -1;
        }
    }
    return 0;
}

// One row per group, one more when a plane is present and no terminal is labelled 0, and one less
// in loop mode. Three groups over a plane give 4, or 3 in loop mode; with a label 0 or without
// planes they give 3, or 2 in loop mode. Without groups and planes, loop mode yields -1, which
// sessionAllocResult raises to 0.
int sessionResultSize(const orlaSession* s) {
    bool labelZero = false;
    for (const SessionInputNode* t = s->terminals; t != nullptr; t = t->next)
        if (t->value == 0) labelZero = true;
    const bool noPlane = !s->substrate.present && !s->topPlane.present && !s->backPlane.present;
    if (labelZero || noPlane) return s->loopMode ? s->groupCount - 1 : s->groupCount;
    return s->loopMode ? s->groupCount : s->groupCount + 1;
}

// A missing result fails even for n = 0 and is reported as having 0 conductors.
bool sessionResultMatches(orlaSession* s, int n) {
    if (s->result != nullptr && s->resultSize == n) return true;
    // An engine that lost a conductor (painted over, snapped away) sizes its matrix from the
    // conductors it kept; the groups of the session would read past it.
    char text[160];
    std::snprintf(text, sizeof text,
                  "The solver's result has %d conductors where the session has %d groups",
                  s->result != nullptr ? s->resultSize : 0, n);
    sessionMessage(s, -1, text);
    return false;
}

// Sizes the matrix from the groups as they stand, so sessionGroupTerminals has to run before. A
// bad code returns with the old matrix still in place.
int sessionAllocResult(orlaSession* s, int code) {
    if (code < 0 || code > 5) {
        sessionMessage(s, -1, "Unknown Result Code");
        return -1;
    }
    std::free(s->result);
    const int n = sessionResultSize(s) > 0 ? sessionResultSize(s) : 0;
    const bool pairs = code == 0 || code == 1 || code == 4 || code == 5;
    // Type 1 keeps two doubles per cell, type 2 one: for n = 3 that is 18 doubles or 9.
    s->resultType = pairs ? 1 : 2;
    s->resultSize = n;
    s->result = static_cast<double*>(checkedCalloc(
        static_cast<size_t>(n) * static_cast<size_t>(n) * (pairs ? 2 : 1), sizeof(double)));
    return 0;
}

// Returns newly allocated rows, so the caller may change them without touching the session's
// matrix. A matrix of single values is copied as it is whatever the code; from one of pairs, code
// 0 takes the first double, code 1 the second over omega, and codes 4 and 5 both.
double** sessionGetResult(orlaSession* s, int code) {
    if (code < 0 || code > 5) {
        sessionMessage(s, -1, "Undefined Result Code");
        return nullptr;
    }
    // Only lastCode is set here and the message stays as it was; sessionTakeResult lets its caller
    // supply a text for this case.
    if (s->result == nullptr || s->resultType == 0) {
        s->lastCode = -1;
        return nullptr;
    }
    const int n = s->resultSize;
    // Codes 4 and 5 put both doubles of a pair side by side, so the pair of column 1 sits at 2 and
    // 3 of its row.
    const int width = code >= 4 ? 2 * n : n;
    auto** rows = static_cast<double**>(checkedCalloc(static_cast<size_t>(n), sizeof(double*)));
    for (int r = 0; r < n; ++r) {
        rows[r] = static_cast<double*>(checkedCalloc(static_cast<size_t>(width), sizeof(double)));
        for (int c = 0; c < n; ++c) {
            // The matrix is stored row by row: with n = 3, row 1 and column 2 give cell 5, which
            // is doubles 10 and 11 in a matrix of pairs.
            const int cell = r * n + c;
            if (s->resultType == 2) {
                rows[r][c] = s->result[cell];
            } else if (code == 0) {
                rows[r][c] = s->result[2 * cell];
            } else if (code == 1) {
                // The second double is the reactance; L = X / (2 pi f), f in kHz * 1000.
                // At DC there is no reactance: the engine leaves the inductance itself.
                const double omega = 2 * M_PI * 1000 * s->frequency;
                // At 1000 kHz omega is about 6.283e6, so a reactance of 6.283 gives about 1e-6.
                // The test for zero keeps the DC case from dividing by it.
                rows[r][c] = omega != 0 ? s->result[2 * cell + 1] / omega : s->result[2 * cell + 1];
            } else if (code >= 4) {
                rows[r][2 * c] = s->result[2 * cell];
                rows[r][2 * c + 1] = s->result[2 * cell + 1];
            } else {
                rows[r][c] = s->result[2 * cell];
            }
        }
    }
    return rows;
}

// The number of rows comes from resultSize, so rows of codes 0 to 3 have to be freed before the
// result is freed or allocated anew.
void sessionFreeResultArray(orlaSession* s, double** rows, int code) {
    if (code < 0 || code > 5) {
        sessionMessage(s, -1, "Unknown Result Code");
        return;
    }
    if (code <= 3) freeRows(s->resultSize, rows);
    // Codes 4 and 5 hand out arrays that the caller keeps and frees.
}

// Returns -1 when there is no result, and so also on a second call, since the first sets the type
// to 0.
int sessionFreeResult(orlaSession* s) {
    if (s->resultType != 1 && s->resultType != 2) {
        sessionMessage(s, -1, "Not Recognized Result Type");
        return -1;
    }
    std::free(s->result);
    s->result = nullptr;
    s->resultType = 0;
    s->resultSize = 0;
    return 0;
}

// Makes one group per distinct terminal label, in ascending order of the labels. A group holds the
// points of its terminals and the points joined to them through connections, directly or by way of
// others. It works from the lists as they stand and replaces the earlier groups.
int sessionGroupTerminals(orlaSession* s) {
    std::vector<int> labels;
    for (SessionInputNode* t = s->terminals; t != nullptr; t = t->next) labels.push_back(t->value);
    std::sort(labels.begin(), labels.end());
    // unique drops only neighbouring repeats, hence the sort before it: labels 2, 1, 2 become 1,
    // 2.
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());

    // Components of the connection graph: -1 without one; merged into the smaller number.
    std::map<int, int> component;
    for (SessionInputNode* p = s->points; p != nullptr; p = p->next) component[p->id] = -1;
    int next = 0;
    for (SessionInputNode* c = s->connections; c != nullptr; c = c->next) {
        const auto* pair = static_cast<PointPair*>(c->data);
        // Both are references into the map, so an assignment below changes the point's entry; a
        // std::map keeps them valid when the second lookup inserts.
        int& a = component[pair->a];
        int& b = component[pair->b];
        if (a < 0 && b < 0) {
            a = b = next++;
        } else if (a < 0) {
            a = b;
        } else if (b < 0) {
            b = a;
        } else if (a != b) {
            // Copies are needed, because the loop rewrites the entries that a and b refer to.
            // Connections 1-2, 3-4 and 2-3 first give components 0 and 1; the third then moves
            // points 3 and 4 into 0. A dropped number does not come back, as next only grows.
            const int keep = std::min(a, b), drop = std::max(a, b);
            for (auto& entry : component)
                if (entry.second == drop) entry.second = keep;
        }
    }
    freeGroups(s);
    const size_t count = labels.size();
    s->groupMembers = static_cast<int32_t**>(checkedCalloc(count, sizeof(int32_t*)));
    s->groupSizes = static_cast<int32_t*>(checkedCalloc(count, sizeof(int32_t)));
    s->groupLabels = static_cast<int32_t*>(checkedCalloc(count, sizeof(int32_t)));
    for (size_t g = 0; g < count; ++g) {
        std::vector<int32_t> members;
        for (SessionInputNode* t = s->terminals; t != nullptr; t = t->next) {
            if (t->value != labels[g]) continue;
            const int point = static_cast<PointPair*>(t->data)->a;
            const auto it = component.find(point);
            // A terminal on a point without connections, or on an id that is not in the map,
            // contributes just that id.
            if (it == component.end() || it->second < 0) {
                members.push_back(point);
                continue;
            }
            // The map is ordered by id, so the points of a component are added in ascending order,
            // the terminal's own among them.
            for (const auto& entry : component)
                if (entry.second == it->second) members.push_back(entry.first);
        }
        s->groupLabels[g] = labels[g];
        s->groupSizes[g] = static_cast<int32_t>(members.size());
        s->groupMembers[g] = static_cast<int32_t*>(checkedCalloc(members.size(), sizeof(int32_t)));
        if (!members.empty())
            std::memcpy(s->groupMembers[g], members.data(), members.size() * sizeof(int32_t));
    }
    s->groupCount = static_cast<int32_t>(count);
    return 0;
}

// Copies the first keep rows and columns, times factor, into target, which the caller has
// allocated. A return of false leaves target untouched. The text in missing is printed only when
// there are no rows to read; a wrong size puts its message into the session instead.
bool sessionTakeResult(orlaSession* s, int code, double** target, int n, double factor, int keep,
                       const char* missing) {
    // n must equal the matrix's size, and a keep above it would read past the rows.
    if (!sessionResultMatches(s, n) || keep > n) return false;
    double** rows = sessionGetResult(s, code);
    if (rows == nullptr) {
        if (missing != nullptr) std::printf("%s", missing);
        return false;
    }
    for (int r = 0; r < keep; ++r)
        for (int c = 0; c < keep; ++c) target[r][c] = rows[r][c] * factor;
    sessionFreeResultArray(s, rows, code);
    return true;
}

