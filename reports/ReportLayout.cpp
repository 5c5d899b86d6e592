/*
 * Lays out a report as pages of plates, each a rectangle in page coordinates from 0 to 1, tagged
 * with a chapter and the load, member, node, load case or result case it shows. beginLayout takes
 * a snapshot of the document (sorted, numbered objects, used load cases and groups, change sums),
 * chooses the objects and starts a Walk over the report's blocks. layoutMore advances the walk one
 * step at a time, placing plates through addAreaToPage. Pages and expanded loads are written under
 * the growing lock, so other threads can read them through the const getters meanwhile. A change
 * in the model's sums stops the layout for good.
 */
#include "ReportLayout.h"

#include "AnalysisOutput.h"
#include "AnalysisResultCase.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "GeometryGroup.h"
#include "GravityCase.h"
#include "Load.h"
#include "LoadCase.h"
#include "LoadCaseExpansion.h"
#include "Loading.h"
#include "Member.h"
#include "Node.h"
#include "ReportPictures.h"
#include "SelectionModel.h"
#include "StructureModel.h"
#include "ViewPoint.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>

namespace {

// Plate sizes are fractions of the page's width and height. Four 0.25-wide load plates fit across,
// three 0.333-wide member plates fit (0.999), and four 0.5 overviews fill a page two by two.
const double loadPlateWidth = 0.25, loadPlateHeight = 0.2;
const double memberPlateWidth = 0.333, memberPlateHeight = 0.25;
const double nodePlateWidth = 0.2, nodePlateHeight = 0.142;
const double memberResultsWidth = 1.0, memberResultsHeight = 0.333;
const double nodeResultsWidth = 0.25, nodeResultsHeight = 0.2;
const double overviewSize = 0.5;
const double refusalPlateWidth = 1.0, refusalPlateHeight = 0.1;

// Where an object stands for the report's order; objects without a place
// (a member without two distinct nodes, a load without a member) come last
// and compare equal among themselves.
struct SortKey
{
    bool placed;
    Vector3 point;

    bool operator<(const SortKey& other) const
    {
        // Placed keys come first; placed keys then compare by x, then y, then z.
        if (placed != other.placed)
            return placed;
        if (!placed)
            return false;
        const Vector3& a = point;
        const Vector3& b = other.point;
        if (a.x() != b.x())
            return a.x() < b.x();
        if (a.y() != b.y())
            return a.y() < b.y();
        return a.z() < b.z();
    }
};

SortKey keyOf(const NodeRef& node)
{
    return {true, node->position()};
}

SortKey keyOf(const MemberRef& member)
{
    const Node* a = member->nodeA().data();
    const Node* b = member->nodeB().data();
    if (!a || !b || a == b)
        return {false, Vector3()};
    // The midpoint of the member's two end nodes.
    return {true, (a->position() + b->position()) * 0.5};
}

SortKey keyOf(const LoadRef& load)
{
    const MemberRef member = load->member();
    if (!member)
        return {false, Vector3()};
    // t runs along the member from node A at 0 to node B at 1; for example, t = 0.25 puts the key
    // a quarter of the way from A.
    const double t = load->centroidPosition();
    return {true, positionOf(member->nodeA()) * (1.0 - t) + positionOf(member->nodeB()) * t};
}

// Keys are worked out once per object, and equal objects keep their list
// order, so that every layout numbers coincident nodes and members alike.
template <class T>
QList<T> sorted(const QList<T>& list)
{
    // Each key is paired with its index, so the result can be rebuilt from the input list after
    // sorting.
    std::vector<std::pair<SortKey, int>> keys;
    keys.reserve(size_t(list.size()));
    for (int i = 0; i < list.size(); ++i)
        keys.emplace_back(keyOf(list.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<SortKey, int>& a, const std::pair<SortKey, int>& b) { return a.first < b.first; });
    QList<T> result;
    result.reserve(list.size());
    for (const auto& key : keys)
        result.append(list.at(key.second));
    return result;
}

// The group null stands for the whole structure.
template <class T>
bool isInReportGroup(const QSharedPointer<T>& object, const GroupRef& group)
{
    return !group || object->group().data() == group.data();
}

bool isInputChapter(const QString& code)
{
    return code == Report::ChapterLoadInput || code == Report::ChapterMemberInput || code == Report::ChapterNodeInput;
}

bool isGraphicalResultChapter(const QString& code)
{
    return code == Report::ChapterMemberGraphicalResults || code == Report::ChapterNodeGraphicalResults;
}

void addEndNodes(const MemberRef& member, QSet<NodeRef>* nodes)
{
    // A missing end node is skipped, so a member with only one node adds only that one.
    if (member->nodeA())
        nodes->insert(member->nodeA());
    if (member->nodeB())
        nodes->insert(member->nodeB());
}

} // namespace

void registerReportMetaTypes()
{
    // Lets ReportLayoutRef travel through queued signals and QVariant, which need a registered
    // type name.
    qRegisterMetaType<ReportLayoutRef>("ReportLayoutRef");
}

int ReportLayout::roundHalfUp(double d)
{
    // Halves go towards plus infinity. For a negative d, k = trunc(d - 1) is an integer below d,
    // so d - k is rounded as a positive number and k is added back. For -2.5: k = -3, trunc(0.5 +
    // 0.5) = 1, giving -2. For -2.6: trunc(0.9) = 0, giving -3.
    if (d >= 0.0)
        return int(std::trunc(d + 0.5));
    const double k = std::trunc(d - 1.0);
    return int(std::trunc(d - k + 0.5) + k);
}

QRect ReportLayout::Plate::deviceFrame(const QRect& pageRect) const
{
    // The origin is scaled and rounded; the size is the rounded difference between the scaled far
    // edge and the unrounded scaled origin. On a page 1000 pixels wide, x = 0.333 and width 0.333
    // give a left offset of 333 and a width of 333.
    const double W = pageRect.width(), H = pageRect.height();
    const double a = area.x() * W, b = area.y() * H;
    return QRect(pageRect.left() + roundHalfUp(a), pageRect.top() + roundHalfUp(b),
                 roundHalfUp((area.x() + area.width()) * W - a), roundHalfUp((area.y() + area.height()) * H - b));
}

ReportLayout::ReportLayout(const QSharedPointer<DocumentModel>& documentModel,
                           const QSharedPointer<CurrentState>& currentState, const QSharedPointer<ViewPoint>& viewPoint,
                           const QSharedPointer<Report>& report, QObject* parent)
    : QObject(parent), currentState(currentState), documentModel(documentModel), report(report), viewPoint(viewPoint),
      pictures(new ReportPictures)
{
}

ReportLayout::~ReportLayout() = default;

// These compare by the same keys that order the layout's sorted lists.
bool ReportLayout::isNodeLessThan(const NodeRef& a, const NodeRef& b)
{
    return keyOf(a) < keyOf(b);
}

bool ReportLayout::isMemberLessThan(const MemberRef& a, const MemberRef& b)
{
    return keyOf(a) < keyOf(b);
}

bool ReportLayout::isLoadLessThan(const LoadRef& a, const LoadRef& b)
{
    return keyOf(a) < keyOf(b);
}

// Where the walk through the report's blocks stands, so that the layout can
// stop after any plate and go on from there later. Each block walked keeps
// a frame, so that nested blocks cost no call depth.
struct ReportLayout::Walk
{
    // One block being walked: its items, the load case its chapters are laid out for, and the
    // index of the next item.
    struct Frame
    {
        QList<Report::ReportItemRef> items;
        LoadCaseRef loadCase;
        int next = 0;
        // The chapter before, for the page-break rule; empty at a block's start.
        QString previous;
        // While the block of the item before `next` is walked for its load cases.
        Report::ReportBlockRef nested;
        QList<LoadCaseRef> nestedCases;
        int nextCase = 0;
    };
    // The innermost block is last; the vector is empty once the walk has ended.
    std::vector<Frame> frames;
    // The chapter whose objects are placed one at a time; empty between chapters.
    QString chapter;
    // The state of the chapter being placed: its load case, its result case for graphical
    // chapters, the one list it draws from and the index of the next object in that list.
    LoadCaseRef loadCase;
    QSharedPointer<AnalysisResultCase> resultCase;
    QList<LoadRef> loads;
    QList<MemberRef> members;
    QList<NodeRef> nodes;
    int next = 0;
};

void ReportLayout::initialise()
{
    {
        // pages and the two maps are what the const getters read under the read lock, so they are
        // cleared under the write lock.
        QWriteLocker locker(&growing);
        pages.clear();
        loadsByLoadCase.clear();
        refusalsByLoadCase.clear();
    }
    currentPage.clear();
    lineCursor = QRectF();
    pictures.reset(new ReportPictures);
    complete = false;
    steps = 0;
    loadingsExpanded = false;
    covers.clear();

    // The change sums taken here mark the model this layout shows; isOfTheModel compares against
    // them.
    sumsAtBegin = modelSums();
    stale = false;
    analysisOutput = documentModel->analysisOutput();
    usedLoadCases = documentModel->usedLoadCases();
    usedGroups = documentModel->usedGroups();
    usedLoadCaseSet.clear();
    // The used load cases are stored by address, for quick membership tests in loadsOf,
    // chooseObjects and the walk.
    for (const LoadCaseRef& used : qAsConst(usedLoadCases))
        usedLoadCaseSet.insert(used.data());

    const QSharedPointer<StructureModel> structure = documentModel->structureModel();
    members = sorted(structure->members());
    nodes = sorted(structure->nodes());

    const QSharedPointer<SelectionModel> selection = documentModel->selectionModel();
    selectedLoads = sorted(selection->selectedLoads());
    selectedMembers = sorted(selection->selectedMembers());
    selectedNodes = sorted(selection->selectedNodes());
    selectedLoadsByLoadCase.clear();
    // Keyed by the load case's address; chosenLoadsOf looks loads up here whenever any load is
    // selected.
    for (const LoadRef& load : qAsConst(selectedLoads))
        selectedLoadsByLoadCase[load->loadCase().data()].append(load);

    memberNumbers.clear();
    nodeNumbers.clear();
    // Numbers start at 1 and follow the sorted order, so an object's number depends on where it
    // stands.
    for (int i = 0; i < members.size(); ++i)
        memberNumbers.insert(members.at(i), i + 1);
    for (int i = 0; i < nodes.size(); ++i)
        nodeNumbers.insert(nodes.at(i), i + 1);

    refreshCaches();
}

void ReportLayout::refreshCaches()
{
    TrackedReadLocker locker(documentModel->documentLock());
    for (const MemberRef& member : qAsConst(members))
        member->bringCacheUpToDate();
    // A selected load may have no load case in use; the loads of the load
    // cases are brought up to date as they are expanded.
    for (const LoadRef& load : qAsConst(selectedLoads)) {
        if (load->member())
            load->member()->bringCacheUpToDate();
        load->bringCacheUpToDate();
    }
}

void ReportLayout::layoutPages()
{
    beginLayout();
    layoutMore(std::numeric_limits<int>::max());
}

void ReportLayout::beginLayout()
{
    // The order matters: chooseObjects reads the used load cases, groups and selections that
    // initialise gathers, and measureSpheres needs the reported nodes that chooseObjects fills.
    initialise();
    chooseObjects();
    measureSpheres();
    walk.reset(new Walk);
    // Without a report no frame is pushed, so the first step ends the walk and finish closes an
    // empty layout.
    if (report) {
        Walk::Frame root;
        root.items = report->rootBlock()->items();
        root.loadCase = loadCase;
        walk->frames.push_back(root);
    }
    emit PagesCleared();
}

// The report's load case and group are the window's where the document uses
// them; each object list falls back on all objects when none is selected.
void ReportLayout::chooseObjects()
{
    loadCase = currentState ? currentState->loadCase() : LoadCaseRef();
    // A load case or group the document does not use is dropped, which leaves a null load case, or
    // the null group that stands for the whole structure.
    if (!usedLoadCaseSet.contains(loadCase.data()))
        loadCase.clear();
    group = currentState ? currentState->group() : GroupRef();
    const bool groupUsed = std::any_of(usedGroups.cbegin(), usedGroups.cend(),
                                       [&](const GeometryGroupRef& used) { return used.data() == group.data(); });
    if (!groupUsed)
        group.clear();

    chosenMembers = selectedMembers.isEmpty() ? members : selectedMembers;
    chosenNodes = selectedNodes.isEmpty() ? nodes : selectedNodes;

    // The reported nodes are the chosen nodes, the ends of the chosen members and the ends of
    // every loaded member. Loaded members are those carrying a selected load, or, when no load is
    // selected, those loaded in any used load case.
    reportedNodes.clear();
    for (const NodeRef& node : qAsConst(chosenNodes))
        reportedNodes.insert(node);
    for (const MemberRef& member : qAsConst(chosenMembers))
        addEndNodes(member, &reportedNodes);
    if (!selectedLoads.isEmpty()) {
        for (const LoadRef& load : qAsConst(selectedLoads))
            if (load->member())
                addEndNodes(load->member(), &reportedNodes);
        return;
    }
    const QSet<const Member*> loaded = loadedMembers();
    for (const MemberRef& member : qAsConst(members))
        if (loaded.contains(member.data()))
            addEndNodes(member, &reportedNodes);
}

// A loading's loads are its own, and a gravity case puts one on every member
// it weighs, alike for every gravity case; a sway case or a combination
// copies its used components' loads, each on its member. So the members
// loaded in all used load cases are found without expanding the cases made
// of others.
QSet<const Member*> ReportLayout::loadedMembers()
{
    QSet<const Member*> loaded;
    for (const LoadRef& load : documentModel->structureModel()->loads())
        if (qobject_cast<Loading*>(load->loadCase().data()) && usedLoadCaseSet.contains(load->loadCase().data()))
            loaded.insert(load->member().data());
    for (const LoadCaseRef& used : qAsConst(usedLoadCases))
        if (qobject_cast<GravityCase*>(used.data())) {
            for (const LoadRef& load : loadsOf(used))
                loaded.insert(load->member().data());
            // One gravity case stands for all of them, so only the first one found is expanded.
            break;
        }
    return loaded;
}

// A group's sphere holds its own nodes and the end nodes of its members;
// the nodes of every group are gathered in one pass over the structure.
void ReportLayout::measureSpheres()
{
    reportSphere = DocumentModel::centroidOfNodes(reportedNodes.values());
    groupSpheres.clear();
    // Only used groups get an entry, so the lookups below skip nodes and members of other groups.
    QHash<const Group*, QSet<NodeRef>> inGroups;
    for (const GeometryGroupRef& used : qAsConst(usedGroups))
        inGroups.insert(used.data(), {});
    for (const NodeRef& node : qAsConst(nodes)) {
        const auto inGroup = inGroups.find(node->group().data());
        if (inGroup != inGroups.end())
            inGroup->insert(node);
    }
    for (const MemberRef& member : qAsConst(members)) {
        const auto inGroup = inGroups.find(member->group().data());
        if (inGroup != inGroups.end())
            addEndNodes(member, &*inGroup);
    }
    // Only reported nodes count towards a group's sphere.
    for (const GeometryGroupRef& used : qAsConst(usedGroups))
        groupSpheres.insert(used.data(),
                            DocumentModel::centroidOfNodes(inGroups[used.data()].intersect(reportedNodes).values()));
}

QSharedPointer<AnalysisResultCase> ReportLayout::resultCaseFor(const LoadCaseRef& loadCase) const
{
    // Null when there is no analysis output or the output holds no result for the load case.
    return analysisOutput ? analysisOutput->resultCases.value(loadCase) : QSharedPointer<AnalysisResultCase>();
}

// The sums count every change that an expansion could see, as the analysis
// counts on them to keep what it expanded.
std::array<int, 3> ReportLayout::modelSums() const
{
    return {{documentModel->topologySum(), documentModel->stiffnessSum(), documentModel->loadingSum()}};
}

QList<LoadRef> ReportLayout::loadsOf(const LoadCaseRef& loadCase)
{
    // A load case the document does not use gives no loads and is not cached.
    if (!usedLoadCaseSet.contains(loadCase.data()))
        return {};
    const auto found = loadsByLoadCase.constFind(loadCase);
    if (found != loadsByLoadCase.constEnd())
        return found.value();
    // Every used loading at once: their loads are found in one pass over all
    // loads, which expanding one loading at a time would make again for each.
    QList<LoadCaseRef> asked{loadCase};
    if (qobject_cast<Loading*>(loadCase.data())) {
        // The first loading asked for expands all used loadings at once; a loading missing from
        // the cache after that gets no loads.
        if (loadingsExpanded)
            return {};
        loadingsExpanded = true;
        asked.clear();
        for (const LoadCaseRef& used : qAsConst(usedLoadCases))
            if (qobject_cast<Loading*>(used.data()))
                asked.append(used);
    }
    QList<QList<LoadRef>> expanded;
    QStringList refusals;
    {
        TrackedReadLocker locker(documentModel->documentLock());
        const QSharedPointer<StructureModel> structure = documentModel->structureModel();
        // expanded and refusals are indexed like asked. value(i) below gives an empty list or
        // string for any index they lack.
        expandLoadCases(asked, structure->members(), structure->loads(), &expanded, {}, nullptr, nullptr, &refusals);
        // Painting only reads caches; loads made for the layout are nowhere else.
        for (const QList<LoadRef>& list : qAsConst(expanded))
            for (const LoadRef& load : list) {
                if (load->member())
                    load->member()->bringCacheUpToDate();
                load->bringCacheUpToDate();
            }
    }
    QList<QList<LoadRef>> lists;
    for (const QList<LoadRef>& list : qAsConst(expanded)) {
        lists.append(sorted(list));
        // The expanded loads count as work in steps, so layoutMore's budget also bounds expansion.
        steps += list.size();
    }
    // Only the inserts are made under the write lock, so readers never wait on an expansion.
    QWriteLocker locker(&growing);
    for (int i = 0; i < asked.size(); ++i) {
        loadsByLoadCase.insert(asked.at(i), lists.value(i));
        if (!refusals.value(i).isEmpty())
            refusalsByLoadCase.insert(asked.at(i), refusals.at(i));
    }
    return loadsByLoadCase.value(loadCase);
}

QList<LoadRef> ReportLayout::chosenLoadsOf(const LoadCaseRef& loadCase)
{
    // Once any load is selected, only selected loads are laid out, even when none of them belongs
    // to this load case.
    if (!selectedLoads.isEmpty())
        return selectedLoadsByLoadCase.value(loadCase.data());
    return loadsOf(loadCase);
}

void ReportLayout::layoutMore(int count, qint64 budget)
{
    if (!walk || complete)
        return;
    // The pages so far show a model that is no more: painters may be reading
    // them on other threads, so the owner begins a new layout instead.
    if (!isOfTheModel())
        return;
    // count is a total number of pages, not an increment. steps also grows inside loadsOf and
    // coverOf, so budget bounds work rather than calls. For example, layoutMore(3, 100) stops once
    // three pages are closed or 100 steps have passed.
    const int before = pages.size();
    const qint64 start = steps;
    while (pages.size() < count && steps - start < budget) {
        ++steps;
        if (!stepWalk()) {
            finish();
            break;
        }
    }
    if (pages.size() > before)
        emit PagesAdded();
    if (complete)
        emit PagesLaidOut();
}

bool ReportLayout::isOfTheModel()
{
    // stale latches: once the sums differ, the signal is sent once and the layout stays stopped,
    // even if the sums later match again.
    if (!stale && modelSums() != sumsAtBegin) {
        stale = true;
        emit ModelChangedSinceBegin();
    }
    return !stale;
}

bool ReportLayout::layoutThrough(int page)
{
    // Pages are numbered from 1; the result is true when that page now exists.
    layoutMore(page);
    return page >= 1 && page <= pages.size();
}

void ReportLayout::finish()
{
    // A partly filled page is kept as the last page.
    if (!currentPage.isEmpty())
        closePage();
    lineCursor = QRectF();
    walk->frames.clear();
    complete = true;
}

int ReportLayout::pageCount() const
{
    QReadLocker locker(&growing);
    return pages.size();
}

ReportLayout::Page ReportLayout::pageAt(int n) const
{
    QReadLocker locker(&growing);
    // n counts from 1; a page out of range gives a default Page.
    return pages.value(n - 1);
}

QList<LoadRef> ReportLayout::loadsOfLoadCase(const LoadCaseRef& loadCase) const
{
    QReadLocker locker(&growing);
    return loadsByLoadCase.value(loadCase);
}

QString ReportLayout::refusalOfLoadCase(const LoadCaseRef& loadCase) const
{
    QReadLocker locker(&growing);
    return refusalsByLoadCase.value(loadCase);
}

bool ReportLayout::stepWalk()
{
    // Each call does one unit of work: the next object of an open chapter, one load case of a
    // nested block, or one item of the innermost block. It returns false only when no frame is
    // left.
    Walk& w = *walk;
    if (!w.chapter.isEmpty()) {
        placeNextObject();
        return true;
    }
    if (w.frames.empty())
        return false;
    Walk::Frame& frame = w.frames.back();
    if (frame.nested) {
        // Load cases the document does not use add nothing.
        if (frame.nextCase < frame.nestedCases.size()) {
            // Each used load case of a nested block walks the block's items again, in a frame of
            // its own.
            const LoadCaseRef& nestedCase = frame.nestedCases.at(frame.nextCase++);
            if (usedLoadCaseSet.contains(nestedCase.data())) {
                Walk::Frame inner;
                inner.items = frame.nested->items();
                inner.loadCase = nestedCase;
                w.frames.push_back(inner);
            }
        } else {
            // The next chapter starts a new page.
            frame.nested.reset();
            frame.previous.clear();
        }
        return true;
    }
    // A finished block hands control back to the frame below it.
    if (frame.next == frame.items.size()) {
        w.frames.pop_back();
        return true;
    }
    const Report::ReportItemRef item = frame.items.at(frame.next++);
    // A block always starts on a new page; its load cases are walked over the following steps.
    if (item->block) {
        addPageBreak();
        frame.nested = item->block;
        frame.nestedCases = item->block->loadCases();
        frame.nextCase = 0;
        return true;
    }
    // needsPageBreak is true for an empty previous chapter, so a block's first chapter starts a
    // new page. Following chapters of the same kind share that page, each on a new line.
    if (needsPageBreak(item->chapter, frame.previous))
        addPageBreak();
    else
        addLineBreak();
    frame.previous = item->chapter;
    beginChapter(item->chapter, frame.loadCase);
    return true;
}

void ReportLayout::beginChapter(const QString& code, const LoadCaseRef& blockCase)
{
    // Covers are laid out at once, one plate each, and open no chapter.
    if (code == Report::ChapterGroupCover) {
        layoutGroupCover(group);
        return;
    }
    if (code == Report::ChapterLoadCaseCover) {
        // The cover tells of all the load case's loads, whichever are selected.
        loadsOf(blockCase);
        layoutLoadCaseCover(blockCase, group, chosenLoadsOf(blockCase));
        return;
    }
    Walk& w = *walk;
    w.resultCase.reset();
    // Graphical results without a result case, and codes this layout does not place, leave the
    // chapter empty, so the next step goes on to the next item.
    if (code == Report::ChapterMemberGraphicalResults || code == Report::ChapterNodeGraphicalResults) {
        w.resultCase = resultCaseFor(blockCase);
        if (!w.resultCase)
            return;
    } else if (code != Report::ChapterLoadInput && code != Report::ChapterMemberInput
               && code != Report::ChapterNodeInput) {
        return;
    }
    w.chapter = code;
    w.loadCase = blockCase;
    w.next = 0;
    if (code == Report::ChapterLoadInput) {
        w.loads = chosenLoadsOf(blockCase);
        // What the expansion said of a case it refused stands before any loads.
        loadsOf(blockCase);
        if (!refusalOfLoadCase(blockCase).isEmpty())
            layoutRefusal(blockCase, group);
    } else if (code == Report::ChapterMemberInput || code == Report::ChapterMemberGraphicalResults) {
        w.members = chosenMembers;
    } else {
        w.nodes = chosenNodes;
    }
}

// The loads of a chapter are those of its load case; members and nodes those
// of the report's group, and for results those the result case holds.
void ReportLayout::placeNextObject()
{
    // Each call places at most one object. An object skipped for its group, load case or result
    // case still takes a step. When the list is used up, the chapter state is cleared and the walk
    // moves on.
    Walk& w = *walk;
    const QString& code = w.chapter;
    if (code == Report::ChapterLoadInput) {
        if (w.next < w.loads.size()) {
            const LoadRef& load = w.loads.at(w.next++);
            // Only loads of the chapter's own load case get a plate.
            if (load->loadCase() == w.loadCase)
                layoutLoadInput(load, w.loadCase, group);
            return;
        }
    } else if (code == Report::ChapterMemberInput || code == Report::ChapterMemberGraphicalResults) {
        if (w.next < w.members.size()) {
            const MemberRef& member = w.members.at(w.next++);
            if (!isInReportGroup(member, group))
                return;
            // Member input plates are made for every member in the group; result plates only for
            // members the result case holds.
            if (code == Report::ChapterMemberInput)
                layoutMemberInput(member, group);
            else if (w.resultCase->sourceMembers.contains(member))
                layoutMemberGraphicalResults(member, w.resultCase, group);
            return;
        }
    } else if (w.next < w.nodes.size()) {
        const NodeRef& node = w.nodes.at(w.next++);
        if (!isInReportGroup(node, group))
            return;
        if (code == Report::ChapterNodeInput)
            layoutNodeInput(node, group);
        else if (w.resultCase->sourceNodes.contains(node))
            layoutNodeGraphicalResults(node, w.resultCase, group);
        return;
    }
    w.chapter.clear();
    w.loadCase.clear();
    w.resultCase.reset();
    w.loads.clear();
    w.members.clear();
    w.nodes.clear();
}

bool ReportLayout::needsPageBreak(const QString& next, const QString& previous) const
{
    // Member input after load input shares the page, and so do node results after member results.
    // An input chapter after a result chapter, or after an empty previous chapter, starts a new
    // page.
    if (isInputChapter(next) && isInputChapter(previous))
        return false;
    return !(isGraphicalResultChapter(next) && isGraphicalResultChapter(previous));
}

void ReportLayout::closePage()
{
    // This runs under the write lock because other threads copy pages through pageAt.
    QWriteLocker locker(&growing);
    pages.append(currentPage);
    currentPage.clear();
}

QRectF ReportLayout::addAreaToPage(double width, double height)
{
    // lineCursor bounds the plates on the current line. The next plate goes to its right; if it
    // would pass the right edge, it starts a new line below. If it would pass the bottom, the page
    // is closed and the plate starts the next page. With 0.5 plates the places are (0,0), (0.5,0),
    // (0,0.5) and (0.5,0.5), and the fifth plate opens a new page.
    double x = lineCursor.x() + lineCursor.width();
    double y = lineCursor.y();
    if (x + width > 1.0) {
        x = 0.0;
        y = lineCursor.y() + lineCursor.height();
        lineCursor = QRectF(x, y, width, height);
    }
    if (y + height > 1.0) {
        // An empty page is not closed; the plate goes at the top of it instead.
        if (!currentPage.isEmpty())
            closePage();
        x = 0.0;
        y = 0.0;
        lineCursor = QRectF(0.0, 0.0, width, height);
    }
    const QRectF area(x, y, width, height);
    // QRectF::united ignores an empty rectangle, which a cursor of zero size is.
    lineCursor = lineCursor.united(area);
    return area;
}

void ReportLayout::addPageBreak()
{
    if (!currentPage.isEmpty())
        closePage();
    lineCursor = QRectF();
}

void ReportLayout::addLineBreak()
{
    // Only a line with something on it moves the cursor down; the small tolerance keeps a
    // zero-width cursor from making a blank line.
    if (lineCursor.x() + lineCursor.width() > 0.001)
        lineCursor = QRectF(0.0, lineCursor.y() + lineCursor.height(), 0.0, 0.0);
}

// The reference points into currentPage and is valid only until another plate is added or the page
// is closed, so callers fill the plate first.
ReportLayout::Plate& ReportLayout::addPlate(const QString& chapter, double width, double height, const GroupRef& group)
{
    Plate plate;
    plate.chapter = chapter;
    plate.area = addAreaToPage(width, height);
    plate.group = group;
    currentPage.append(plate);
    return currentPage.last();
}

// The chosen members in the group, in order, and as a set the chosen nodes in
// the group with the end nodes of those members: alike for every cover of the
// group, so worked out for its first.
const ReportLayout::Cover& ReportLayout::coverOf(const GroupRef& group)
{
    // Covers are cached by group address for the rest of the layout; the steps added below count
    // the work of the first call only.
    const auto found = covers.constFind(group.data());
    if (found != covers.constEnd())
        return found.value();
    Cover cover;
    QSet<NodeRef> coverNodes;
    for (const NodeRef& node : qAsConst(chosenNodes))
        if (isInReportGroup(node, group))
            coverNodes.insert(node);
    for (const MemberRef& member : qAsConst(chosenMembers))
        if (isInReportGroup(member, group)) {
            cover.members.append(member);
            addEndNodes(member, &coverNodes);
        }
    steps += chosenNodes.size() + chosenMembers.size();
    cover.nodes = coverNodes.values();
    // The returned reference points into covers, so callers copy from it at once.
    return covers.insert(group.data(), cover).value();
}

void ReportLayout::layoutGroupCover(const GroupRef& group)
{
    Plate& plate = addPlate(Report::ChapterGroupCover, 1.0, 1.0, group);
    const Cover& cover = coverOf(group);
    plate.members = cover.members;
    plate.nodes = cover.nodes;
}

void ReportLayout::layoutLoadCaseCover(const LoadCaseRef& loadCase, const GroupRef& group, const QList<LoadRef>& loads)
{
    layoutGroupCover(group);
    // The group cover's plate, relabelled as the load case cover.
    Plate& plate = currentPage.last();
    plate.chapter = Report::ChapterLoadCaseCover;
    plate.loadCase = loadCase;
    for (const LoadRef& load : loads)
        if (load->loadCase() == loadCase)
            plate.loads.append(load);

    const QSharedPointer<AnalysisResultCase> resultCase = resultCaseFor(loadCase);
    if (!resultCase)
        return;
    // These lists are copied before addPageBreak, which closes the page and so leaves the plate
    // reference pointing at nothing.
    const QList<NodeRef> coverNodes = plate.nodes;
    const QList<MemberRef> coverMembers = plate.members;
    // The four overviews, each half the page in both directions, then fill the next page two by
    // two.
    addPageBreak();
    layoutReactionsGraphical(resultCase, coverNodes, group);
    layoutDeflectionsGraphical(resultCase, coverMembers, group);
    layoutShearForcesGraphical(resultCase, coverMembers, group);
    layoutBendingMomentsGraphical(resultCase, coverMembers, group);
}

void ReportLayout::layoutLoadInput(const LoadRef& load, const LoadCaseRef& loadCase, const GroupRef& group)
{
    Plate& plate = addPlate(Report::ChapterLoadInput, loadPlateWidth, loadPlateHeight, group);
    plate.object = load;
    plate.loadCase = loadCase;
}

void ReportLayout::layoutRefusal(const LoadCaseRef& loadCase, const GroupRef& group)
{
    addPlate(Report::ChapterLoadInput, refusalPlateWidth, refusalPlateHeight, group).loadCase = loadCase;
}

void ReportLayout::layoutMemberInput(const MemberRef& member, const GroupRef& group)
{
    addPlate(Report::ChapterMemberInput, memberPlateWidth, memberPlateHeight, group).object = member;
}

void ReportLayout::layoutNodeInput(const NodeRef& node, const GroupRef& group)
{
    addPlate(Report::ChapterNodeInput, nodePlateWidth, nodePlateHeight, group).object = node;
}

void ReportLayout::layoutMemberGraphicalResults(const MemberRef& member,
                                                const QSharedPointer<AnalysisResultCase>& resultCase,
                                                const GroupRef& group)
{
    Plate& plate = addPlate(Report::ChapterMemberGraphicalResults, memberResultsWidth, memberResultsHeight, group);
    plate.object = member;
    plate.resultCase = resultCase;
    // The load case comes from the result case and is null when there is no result case.
    plate.loadCase = resultCase ? resultCase->loadCase : LoadCaseRef();
}

void ReportLayout::layoutNodeGraphicalResults(const NodeRef& node, const QSharedPointer<AnalysisResultCase>& resultCase,
                                              const GroupRef& group)
{
    Plate& plate = addPlate(Report::ChapterNodeGraphicalResults, nodeResultsWidth, nodeResultsHeight, group);
    plate.object = node;
    plate.resultCase = resultCase;
    plate.loadCase = resultCase ? resultCase->loadCase : LoadCaseRef();
}

ReportLayout::Plate& ReportLayout::layoutOverview(const QString& chapter,
                                                  const QSharedPointer<AnalysisResultCase>& resultCase,
                                                  const GroupRef& group)
{
    Plate& plate = addPlate(chapter, overviewSize, overviewSize, group);
    plate.resultCase = resultCase;
    plate.loadCase = resultCase ? resultCase->loadCase : LoadCaseRef();
    return plate;
}

void ReportLayout::layoutReactionsGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                            const QList<NodeRef>& nodes, const GroupRef& group)
{
    layoutOverview(Report::ChapterReactionsGraphical, resultCase, group).nodes = nodes;
}

void ReportLayout::layoutDeflectionsGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                              const QList<MemberRef>& members, const GroupRef& group)
{
    layoutOverview(Report::ChapterDeflectionsGraphical, resultCase, group).members = members;
}

void ReportLayout::layoutShearForcesGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                              const QList<MemberRef>& members, const GroupRef& group)
{
    layoutOverview(Report::ChapterShearForcesGraphical, resultCase, group).members = members;
}

void ReportLayout::layoutBendingMomentsGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                                 const QList<MemberRef>& members, const GroupRef& group)
{
    layoutOverview(Report::ChapterBendingMomentsGraphical, resultCase, group).members = members;
}
