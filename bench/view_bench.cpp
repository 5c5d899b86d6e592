/*
 * Times how long a StructureView takes to draw large models. main creates the QApplication,
 * registers types, builds one shared Scene and points the global scene at it before any benchmark
 * runs, because BM_Frame and BM_RecordsAndFrame read it without a check. Those two set the display
 * mode through the scene's CurrentState and then repaint in the timed loop. glFinish makes each
 * iteration wait until the frame is rendered. BM_FirstFrameOfSupports builds its own SupportScene
 * on each call and times regenerating and drawing its geometry.
 */
#include "AnalysisInstallation.h"
#include "BenchSections.h"
#include "CrossSection.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "FoundationMetaTypes.h"
#include "LoadAxis.h"
#include "Material.h"
#include "Member.h"
#include "ModelMetaTypes.h"
#include "Node.h"
#include "PointLoad.h"
#include "SectionType.h"
#include "StructureModel.h"
#include "StructureView.h"
#include "Support.h"
#include "UnitSystem.h"
#include "VisualConstants.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

// Rebuilding the display records and drawing one 1280 × 800 frame of the
// 12 × 12 × 12 building frame (2,197 nodes, 5,772 members), in line and
// solid-member mode, with and without results; and the first frame of a
// 224 × 224 field of supported nodes (50,176). Run under Xvfb with Mesa's
// software renderer (LIBGL_ALWAYS_SOFTWARE=1, QT_QPA_PLATFORM=xcb).

namespace {

// A 1280 × 800 view of the whole model from above and aside, shown.
StructureView* showWholeModel(const UnitSystemRef& units, const CurrentStateRef& state, const DocumentModelRef& doc,
                              const ViewPointRef& viewPoint)
{
    // The view is made without a parent, so the caller owns it: main deletes the shared scene's
    // view, and SupportScene keeps its view in a QScopedPointer.
    auto* view = new StructureView(units, state, nullptr);
    view->setDocumentModel(doc);
    view->setViewPoint(viewPoint);
    const Vector4 centre = doc->centroidOfNodes();
    viewPoint->setFocalPoint(centre.xyz());
    viewPoint->setAzimuth(0.6);
    viewPoint->setElevation(0.4);
    // The focal point is the xyz part of the node centroid's Vector4, and the camera stands three
    // times its w component away.
    viewPoint->setDistance(3.0 * centre.w());
    view->resize(1280, 800);
    view->show();
    return view;
}

struct Scene
{
    UnitSystemRef units{new UnitSystem};
    DocumentModelRef doc;
    ViewPointRef viewPoint{new ViewPoint};
    CurrentStateRef state{new CurrentState};
    StructureView* view = nullptr;

    Scene()
    {
        doc.reset(new DocumentModel(units));
        // Defaults go in before build, which, like the load case chosen below, takes the
        // document's first load case.
        doc->incorporateDefaults();
        build(12, 12, 12);
        doc->lowerBusyCount();
        state->setLoadCase(doc->loadCases().value(0));
        view = showWholeModel(units, state, doc, viewPoint);
        QElapsedTimer waited;
        waited.start();
        // Events are processed in slices of up to 50 ms until the document has analysis output or
        // 600000 ms (ten minutes) have passed. A timeout is not treated as an error, so the frames
        // are then measured without results.
        while (!doc->analysisOutput() && waited.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }

    // For 12, 12, 12 this makes 13 × 13 × 13 = 2,197 nodes. It also makes 2,028 vertical members
    // plus 1,872 horizontal members along each of x and y, 5,772 members in all, with one point
    // load on each member along x.
    void build(int nx, int ny, int nz)
    {
        const CrossSectionRef section = makeBenchIBeam();
        const SectionTypeRef steel(VaroObject::make<SectionType>(
            section, MaterialRef(new Material({QStringLiteral("Steel")}, 2.1e11, 8.1e10, 7850, 1.2e-5))));
        const SupportRef fixed(VaroObject::make<Support>(QStringLiteral("Fixed"), Dof(63)));
        const LoadCaseRef loading = doc->loadCases().value(0);
        QList<VaroObjectRef> objects;
        QVector<NodeRef> nodes;
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i) {
                    const NodeRef n(VaroObject::make<Node>());
                    n->setPosition(Vector3(6.0 * i, 6.0 * j, 3.5 * k));
                    // Only the nodes of the lowest level, k = 0, are fixed.
                    if (k == 0)
                        n->setSupport(fixed);
                    nodes << n;
                    objects << n;
                }
        // Flattens grid coordinates in the order the nodes were appended, with i fastest: with nx
        // = ny = 12, id(1, 2, 3) = (3 × 13 + 2) × 13 + 1 = 534.
        const auto id = [=](int i, int j, int k) { return (k * (ny + 1) + j) * (nx + 1) + i; };
        // Returns the member so that the member along x made below can be given a point load.
        const auto add = [&](int a, int b) {
            const MemberRef m(VaroObject::make<Member>(nodes[a], nodes[b]));
            m->setSectionType(steel);
            objects << m;
            return m;
        };
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i) {
                    add(id(i, j, k), id(i, j, k + 1));
                    if (i < nx) {
                        const LoadRef load = PointLoad::makeDefault(loading);
                        load->setMember(add(id(i, j, k + 1), id(i + 1, j, k + 1)));
                        load->setPositionedForces({{0.5, -20e3}});
                        objects << load;
                    }
                    if (j < ny)
                        add(id(i, j, k + 1), id(i, j + 1, k + 1));
                }
        // Every node, member and load is appended in one call.
        doc->structureModel()->appendObjects(objects);
    }

    // Results mode is chosen only when results is set, and the result shown is always the bending
    // moment. Pending events are handled and one frame is drawn here, outside any timed loop.
    void configure(bool solid, bool results)
    {
        state->setMode(results ? CurrentState::Results : CurrentState::Geometry);
        state->setResultMode(CurrentState::BendingMoment);
        state->enableRenderSolid(solid);
        QCoreApplication::processEvents();
        view->repaint();
    }
};

// Set by main before any benchmark runs; the benchmarks of the shared scene dereference it without
// a check.
Scene* scene = nullptr;

void setCounters(benchmark::State& state)
{
    state.counters["nodes"] = scene->doc->structureModel()->nodes().size();
    state.counters["members"] = scene->doc->structureModel()->members().size();
}

// Arguments: solid (0/1), results (0/1).
void BM_Frame(benchmark::State& state)
{
    scene->configure(state.range(0) != 0, state.range(1) != 0);
    for (auto _ : state) {
        scene->view->repaint();
        // Waits until the frame's GL commands have completed, so the time includes rendering and
        // not only issuing them.
        glFinish();
    }
    setCounters(state);
}

// Every record rebuilt, then the same frame: the rebuild costs the difference.
void BM_RecordsAndFrame(benchmark::State& state)
{
    scene->configure(state.range(0) != 0, state.range(1) != 0);
    for (auto _ : state) {
        // All four kinds of record are scheduled for regeneration in each iteration, so the
        // repaint that follows rebuilds them.
        scene->view->scheduleRegenerateGeometry();
        scene->view->scheduleRegenerateLoading();
        scene->view->scheduleRegenerateResults();
        scene->view->scheduleRegenerateSelection();
        scene->view->repaint();
        glFinish();
    }
    setCounters(state);
}

// A 224 × 224 field of nodes 1 m apart, each with a support: fixed, pinned
// and rollers in turn. Its analysis is held off, so that it takes no
// processor from the frames measured.
struct SupportScene
{
    UnitSystemRef units{new UnitSystem};
    DocumentModelRef doc{new DocumentModel(units)};
    ViewPointRef viewPoint{new ViewPoint};
    CurrentStateRef state{new CurrentState};
    // Deletes the view when the SupportScene is destroyed at the end of each benchmark call.
    QScopedPointer<StructureView> view;

    SupportScene()
    {
        doc->incorporateDefaults();
        const int n = 224;
        const SupportRef kinds[] = {VaroObject::make<Support>(QStringLiteral("Fixed"), Dof(Dof::All)),
                                    VaroObject::make<Support>(QStringLiteral("Pinned"), Dof(Dof::X | Dof::Y | Dof::Z)),
                                    VaroObject::make<Support>(QStringLiteral("Roller"), Dof(Dof::Y))};
        QList<VaroObjectRef> nodes;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const NodeRef node(VaroObject::make<Node>());
                // The field lies in the plane y = 0, with i along x and j along z.
                node->setPosition(Vector3(i, 0.0, j));
                // Kinds cycle along rows and columns: (0,0) is fixed, (1,0) pinned, (2,0) roller
                // and (0,1) pinned.
                node->setSupport(kinds[(i + j) % 3]);
                nodes << node;
            }
        doc->structureModel()->appendObjects(nodes);
        view.reset(showWholeModel(units, state, doc, viewPoint));
        QCoreApplication::processEvents();
        view->repaint();
    }
};

// The first frame after the model is opened: the structure's records made
// anew, then drawn.
void BM_FirstFrameOfSupports(benchmark::State& state)
{
    // Built anew on each call of the function, outside the timed loop, so the model's construction
    // and its first repaint are not timed.
    SupportScene supports;
    for (auto _ : state) {
        supports.view->scheduleRegenerateGeometry();
        supports.view->repaint();
        glFinish();
    }
    // Every node has a support, so the node count is the count of supports: 224 × 224 = 50,176.
    state.counters["supports"] = supports.doc->structureModel()->nodes().size();
}

void modes(benchmark::internal::Benchmark* b)
{
    // Runs each benchmark in all four combinations of solid and results.
    b->ArgNames({"solid", "results"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
    // UseRealTime reports wall-clock time rather than processor time, so time spent waiting in
    // glFinish is counted.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_Frame)->Apply(modes);
BENCHMARK(BM_RecordsAndFrame)->Apply(modes);
BENCHMARK(BM_FirstFrameOfSupports)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerFoundationMetaTypes();
    registerModelMetaTypes();
    initialiseVisualConstants();
    installAnalysis();
    // Parses benchmark flags from argc and argv and removes them before the scene is built.
    benchmark::Initialize(&argc, argv);
    Scene built;
    scene = &built;
    benchmark::RunSpecifiedBenchmarks();
    // The Scene does not own its view, so the view is deleted here, while the QApplication still
    // exists.
    delete built.view;
    return 0;
}
