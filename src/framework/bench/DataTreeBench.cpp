// Reads and writes every parameter of a generated project through the data tree.
#include "framework/Logger.h"
#include "framework/TreeDataAccessorLegacyDom.h"

#include <benchmark/benchmark.h>
#include <QDomDocument>

#include <memory>

namespace {

constexpr int kComponents = 200;
constexpr int kParams = 100;
constexpr int kColumns = 16;

QString ComponentName(int c) {
    return QStringLiteral("TX%1").arg(c + 1);
}

// Every component holds the same GUI indexes, so each look-up has 200 candidates and the
// component name decides (TX1 against TX10, TX100 ...). Odd columns are stored, even ones
// inherit from the column below.
QDomDocument MakeProject() {
    QDomDocument document;
    QDomElement root = document.createElement("HARLO");
    root.setAttribute("columns", kColumns);
    document.appendChild(root);
    QDomElement topology = document.createElement("topology");
    topology.setAttribute("name", "link");
    root.appendChild(topology);
    for (int c = 0; c < kComponents; ++c) {
        QDomElement component = document.createElement("component");
        component.setAttribute("name", ComponentName(c));
        component.setAttribute("type", "TX");
        topology.appendChild(component);
        for (int p = 0; p < kParams; ++p) {
            QDomElement param = document.createElement("param");
            param.setAttribute("name", QStringLiteral("P%1").arg(p));
            param.setAttribute("gui_index", 1000 + p);
            param.setAttribute("user_profile", 2);
            component.appendChild(param);
            for (int col = 1; col <= kColumns; col += 2) {
                QDomElement column = document.createElement("column");
                column.setAttribute("no", col);
                column.setAttribute("value", QStringLiteral("%1.%2").arg(p).arg(col));
                param.appendChild(column);
            }
        }
    }
    return document;
}

struct Project {
    Project()
        : document(MakeProject()), accessor(document, std::make_shared<harlo::DevNullLogger>()) {
        for (int c = 0; c < kComponents; ++c) names << ComponentName(c);
    }
    QDomDocument document;
    harlo::TreeDataAccessorLegacyDom accessor;
    QStringList names;
};

// Calls visit(item) for every param item in tree order.
template <typename Visit>
void ForEachParamItem(harlo::IDataTreeItem* root, Visit&& visit) {
    for (int row = 0; row < root->ChildCount(); ++row) {
        harlo::IDataTreeItem* path = root->Child(row);
        for (int p = 0; p < path->ChildCount(); ++p) visit(path->Child(p));
    }
}

constexpr int64_t kCells = int64_t{kComponents} * kParams * kColumns;

// Look-up by GUI index and component name alone: 200 candidates per index, the name decides.
void BM_FindParamNode(benchmark::State& state) {
    static Project project;
    for (auto _ : state) {
        for (const QString& name : project.names) {
            for (int p = 0; p < kParams; ++p) {
                benchmark::DoNotOptimize(project.accessor.FindParamNode(1000 + p, name));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kComponents * kParams);
}
BENCHMARK(BM_FindParamNode)->Unit(benchmark::kMillisecond);

// One look-up per param, then all its columns, half of them inherited.
void BM_ReadEveryCellByLookUp(benchmark::State& state) {
    static Project project;
    for (auto _ : state) {
        for (const QString& name : project.names) {
            for (int p = 0; p < kParams; ++p) {
                const QDomNode node = project.accessor.FindParamNode(1000 + p, name);
                for (int col = 1; col <= kColumns; ++col) {
                    benchmark::DoNotOptimize(
                        harlo::TreeDataAccessorLegacyDom::ReadNodeColumnValue(node, col, false));
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ReadEveryCellByLookUp)->Unit(benchmark::kMillisecond);

// What the item models do: walk the tree and read through the items.
void BM_ReadEveryCellThroughItems(benchmark::State& state) {
    static Project project;
    for (auto _ : state) {
        ForEachParamItem(project.accessor.RootItem(), [](harlo::IDataTreeItem* item) {
            for (int col = 1; col <= kColumns; ++col) benchmark::DoNotOptimize(item->Value(col));
        });
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ReadEveryCellThroughItems)->Unit(benchmark::kMillisecond);

// What an editor does for each cell: look up by GUI index and component, write one column.
// Each pass starts from a fresh project, so half the writes insert a column element.
void BM_WriteEveryCellBySetParamValue(benchmark::State& state) {
    const QString value = QStringLiteral("1.5");
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<Project>();
        state.ResumeTiming();
        for (const QString& name : project->names) {
            for (int p = 0; p < kParams; ++p) {
                for (int col = 1; col <= kColumns; ++col) {
                    project->accessor.SetParamValue(value, 1000 + p, name, col);
                }
            }
        }
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_WriteEveryCellBySetParamValue)->Unit(benchmark::kMillisecond);

void BM_WriteEveryCellThroughItems(benchmark::State& state) {
    const QString value = QStringLiteral("2.5");
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<Project>();
        state.ResumeTiming();
        ForEachParamItem(project->accessor.RootItem(), [&value](harlo::IDataTreeItem* item) {
            for (int col = 1; col <= kColumns; ++col) item->SetValue(value, col);
        });
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_WriteEveryCellThroughItems)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state) {
    static Project project;
    for (auto _ : state) project.accessor.onDataReset(project.document);
    state.SetItemsProcessed(state.iterations() * kComponents * kParams);
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
