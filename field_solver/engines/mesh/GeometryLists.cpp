/*
 * Both lists stay free of duplicates because each insert first searches the whole list linearly
 * and appends only on a miss. Entries are never moved or removed here, so segments can refer to
 * points by index.
 */
#include "GeometryLists.h"

#include <cmath>

int sfemFindPointNear(const GeometryLists& lists, double x, double y, int first) {
    for (size_t i = first > 0 ? static_cast<size_t>(first) : 0; i < lists.points.size(); ++i) {
        const GeomPoint& p = lists.points[i];
        if (std::fabs(p.x - x) < kPointIdentity && std::fabs(p.y - y) < kPointIdentity)
            return static_cast<int>(i);
    }
    return -1;
}

// On a match the stored coordinates and marker win and the new marker is dropped, so the order of
// calls decides a shared point's marker.
int sfemSetPoint(GeometryLists& lists, double x, double y, int marker, int first) {
    int found = sfemFindPointNear(lists, x, y, first);
    if (found >= 0) return found;
    lists.points.push_back({x, y, marker});
    return static_cast<int>(lists.points.size()) - 1;
}

int sfemFindPointPair(const GeometryLists& lists, int a, int b) {
    for (size_t i = 0; i < lists.segments.size(); ++i) {
        const GeomSegment& s = lists.segments[i];
        if ((s.a == a && s.b == b) || (s.a == b && s.b == a)) return static_cast<int>(i);
    }
    return -1;
}

int sfemSetSegment(GeometryLists& lists, int a, int b, int marker) {
    int found = sfemFindPointPair(lists, a, b);
    if (found >= 0) return found;
    lists.segments.push_back({a, b, marker});
    return static_cast<int>(lists.segments.size()) - 1;
}
