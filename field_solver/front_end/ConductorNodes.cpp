/*
 * Extends, shortens, frees and measures linked conductor lists. The functions walk the nodes
 * through next until null, and a node may have no record yet, which the search and the measurement
 * skip.
 */
#include "ConductorNodes.h"

#include "OrlaHelpers.h"

#include <cstdlib>

int appendConductorNode(ConductorNode* first, ConductorNode** added) {
    if (first == nullptr) return -1008;
    ConductorNode* last = first;
    while (last->next != nullptr) last = last->next;
    // The zeroed node has a null next, which ends the list, and a null conductor until the caller
    // sets one.
    last->next = static_cast<ConductorNode*>(checkedCalloc(1, sizeof(ConductorNode)));
    if (added != nullptr) *added = last->next;
    return 0;
}

void freeConductorNodes(ConductorNode* first) {
    while (first != nullptr) {
        ConductorNode* next = first->next;
        std::free(first);
        first = next;
    }
}

int removeConductorNode(ConductorNode** list, const ConductorRecord* conductor) {
    if (list == nullptr || *list == nullptr || (*list)->next == nullptr || conductor == nullptr)
        return -1010;
    // at is the address of the link leading to a node, so the first node is unlinked like the
    // others.
    for (ConductorNode** at = list; *at != nullptr; at = &(*at)->next) {
        if ((*at)->conductor == nullptr || (*at)->conductor->index != conductor->index) continue;
        ConductorNode* gone = *at;
        *at = gone->next;
        std::free(gone);
        return 0;
    }
    return -1010;
}

double conductorSpanMicrons(const ConductorNode* list, int span) {
    bool any = false;
    double left = 0, right = 0;
    for (const ConductorNode* n = list; n != nullptr; n = n->next) {
        const ConductorRecord* c = n->conductor;
        if (c == nullptr) continue;
        // Origins 2 and 10 with widths 3 and 4 micrometres give left 2, right 14 and span 12.
        if (!any || c->originX < left) left = c->originX;
        if (!any || c->originX + c->width > right) right = c->originX + c->width;
        any = true;
    }
    return (span ? right - left : left) * 1e6;
}
