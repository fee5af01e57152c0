#pragma once

// Singly linked conductor lists of the session root: nodes own neither their records nor the
// records' polygon arrays.

#include "RunRecords.h"

// Adds a zeroed node at the end of a non-empty list; 0, or -1008 when there is no list.
int appendConductorNode(ConductorNode* first, ConductorNode** added);
// Frees every node of a list, not the records.
void freeConductorNodes(ConductorNode* first);
// Unlinks and frees the node whose record has the conductor's index; the first node's successor
// becomes the first. -1010 for a single-node list or when no node has that index.
int removeConductorNode(ConductorNode** list, const ConductorRecord* conductor);
// Over the list: the smallest x origin, or with span set the largest right edge (x origin +
// width) minus that smallest origin; micrometres. 0 for an empty list.
double conductorSpanMicrons(const ConductorNode* list, int span);
