#include "BoxListSession.h"

#include "ProcessTables.h"
#include "RunTemporaryFiles.h"
#include "Session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Group of a conductor box from its name; the stack flow names them "signalN" and "return".
int groupFromName(const char* name, int previous) {
    // The number starts at the seventh character: "signal3" is group 3.
    if (std::strstr(name, "signal") != nullptr) return std::atoi(name + 6);
    if (std::strstr(name, "return") != nullptr) return 0;
    return previous;
}

}  // namespace

int cubeDielectricIndex(const orlaSession* s, double y1, double y2) {
    const DielectricTable* table = s->dielectricTable;
    if (table == nullptr || table->bottom == nullptr || table->top == nullptr) return -1;
    const std::vector<std::string>& names = layerNameTable().names;
    // The first ("p") and the last (the top layer) entries are no metals.
    for (size_t i = 1; i + 1 < names.size(); ++i) {
        const int j = findNameIndex(table, (names[i] + "_diel").c_str());
        if (j < 0) continue;
        const int k = findNameIndex(table, "VIA1_ES");
        const double f = table->bottom[j];
        const double e = k - j > 1 ? table->top[k - 1] : table->top[j];
        // A conductor may stand out of its layer by 1 % of the layer's thickness.
        const double slack = 0.01 * (e - f);
        if (y2 > f && y1 < e && y2 < e + slack && y1 > f - slack) return j;
    }
    return -1;
}

int boxListToSession(orlaSession* s, const raphael::BoxList* list) {
    int pointNumber = 0;
    int group = 0;
    for (const raphael::BoxNode* n = list->first; n != nullptr; n = n->next) {
        if (n->value >= 1) {
            const SessionBox box{n->x1, n->x2, n->y1, n->y2, n->value, 0.0};
            if (sessionAddInput(s, &box, 0, 1, nullptr) != 0) return -1;
            continue;
        }
        const int layer = cubeDielectricIndex(s, n->y1, n->y2);
        const double conductivity =
            layer >= 0 ? s->dielectricTable->conductivity[layer] : s->substrate.conductivity;
        const SessionBox box{n->x1, n->x2, n->y1, n->y2, n->value, conductivity};
        if (sessionAddInput(s, &box, 0, 0, nullptr) != 0) return -1;
        // A conductor outside every metal layer (a plane) takes part in no terminal group.
        if (layer < 0) continue;
        const SessionPoint centre{0.5 * (n->x1 + n->x2), 0.0, 0.5 * (n->y1 + n->y2)};
        ++pointNumber;
        group = groupFromName(n->name, group);
        if (sessionAddPoint(s, &centre, pointNumber) != 0 ||
            sessionAddTerminal(s, pointNumber, -1, group) != 0)
            return -1;
    }
    return sessionGroupTerminals(s) == 0 ? 0 : -1;
}

int readBoxFileGeometry(orlaSession* s, const std::string& fileName, bool fitWindow) {
    const std::string path = runTemporaryPath(fileName.c_str());
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        path.empty() ? nullptr : std::fopen(path.c_str(), "r"), &std::fclose);
    if (file == nullptr) return -1;
    std::unique_ptr<raphael::BoxList, void (*)(raphael::BoxList*)> list(raphael::boxListNew(),
                                                                        &raphael::boxListFree);
    if (raphael::readRaphaelBoxFile(list.get(), file.get()) != 0) {
        s->lastCode = -1;
        sessionMessage(s, -1, "Box file cannot be read");
        return -1;
    }
    file.reset();
    if (fitWindow) raphael::boxListFitWindow(list.get());
    return boxListToSession(s, list.get());
}
