#pragma once

#include "ModelRefs.h"
#include "Report.h"
#include "Vectors.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <array>
#include <limits>
#include <memory>

class AnalysisOutput;
class AnalysisResultCase;
class CurrentState;
class DocumentModel;
class ReportPictures;
class ViewPoint;

// One report of the document laid out as pages of plates. Plates are placed
// in fractions of the page's content area (x right, y down, both 0 to 1), so
// one layout serves every device. Besides the pages it keeps the sorted
// object lists, report numbers and the analysis output that the painters
// read, so that all pages show one state of the model.
//
// Pages are laid out as they are asked for: beginLayout() takes the lists
// and numbers that every page shares, and layoutMore() goes on through the
// report from where it stopped, so that the first pages of a long report
// cost what they show. A load case's loads are expanded when a page first
// shows them, each case once, from the model as it was when the layout
// began: once the model has changed since, the layout lays out no more
// pages, so that no page shows the model of after beside the model of
// before, and its owner begins a new layout; a print asks before each page
// it paints, since a page paints what its objects hold then. Laid-out pages
// never change; the GUI thread alone lays out, and painters on other threads
// read the pages and the loads of the load cases and what the expansion said
// of a case it refused through pageAt(), loadsOfLoadCase() and
// refusalOfLoadCase(), the rest directly.
class ReportLayout : public QObject
{
    Q_OBJECT

public:
    class Plate
    {
    public:
        // The area mapped into a device rectangle; each edge and size rounded
        // half up on its own.
        QRect deviceFrame(const QRect& pageRect) const;

        QString chapter;
        QRectF area;
        GroupRef group;
        LoadCaseRef loadCase;
        VaroObjectRef object;
        QList<LoadRef> loads;
        QList<MemberRef> members;
        QList<NodeRef> nodes;
        QSharedPointer<AnalysisResultCase> resultCase;
    };
    typedef QList<Plate> Page;

    ReportLayout(const QSharedPointer<DocumentModel>& documentModel, const QSharedPointer<CurrentState>& currentState,
                 const QSharedPointer<ViewPoint>& viewPoint, const QSharedPointer<Report>& report,
                 QObject* parent = nullptr);
    ~ReportLayout() override;

    // Rebuilds everything from nothing and emits PagesLaidOut() once. GUI thread.
    void layoutPages();
    // Starts again from nothing: the lists, numbers and spheres that all
    // pages share; no page is laid out yet. GUI thread.
    void beginLayout();
    // Goes on until `count` pages are closed, the report ends, or `steps`
    // more steps are taken (an object or entry of the report considered, a
    // load of a load case expanded), or the model is found changed since the
    // layout began; emits PagesAdded() when pages were closed and
    // PagesLaidOut() when the report has ended. GUI thread.
    void layoutMore(int count, qint64 steps = std::numeric_limits<qint64>::max());
    // Lays out through the given page (from 1); true when the report has it.
    bool layoutThrough(int page);
    bool isComplete() const { return complete; }
    // The model has changed since the layout began.
    bool isStale() const { return stale; }
    // Looks at the model, laid out whole or not: false once it has changed
    // since the layout began, when the layout is stale for good.
    bool isOfTheModel();
    // Since beginLayout(): the steps of layoutMore, which a test can bound.
    qint64 stepsTaken() const { return steps; }

    // Safe on any thread while the GUI thread lays out more. Page n counts
    // from 1; a page outside the laid-out ones is empty.
    int pageCount() const;
    Page pageAt(int n) const;
    // The loads the layout holds for a load case, sorted; empty until a page
    // shows them.
    QList<LoadRef> loadsOfLoadCase(const LoadCaseRef& loadCase) const;
    // What the expansion said of a load case it refused; empty where it has
    // not refused it, or not been asked yet.
    QString refusalOfLoadCase(const LoadCaseRef& loadCase) const;

    static bool isLoadLessThan(const LoadRef& a, const LoadRef& b);
    static bool isMemberLessThan(const MemberRef& a, const MemberRef& b);
    static bool isNodeLessThan(const NodeRef& a, const NodeRef& b);
    // Half up also for negative values.
    static int roundHalfUp(double d);

    QSharedPointer<AnalysisOutput> analysisOutput;
    QList<Plate> currentPage;
    QRectF lineCursor;
    QSharedPointer<CurrentState> currentState;
    QSharedPointer<DocumentModel> documentModel;
    // Written only under the lock below: read them elsewhere through
    // loadsOfLoadCase and refusalOfLoadCase.
    QMap<LoadCaseRef, QList<LoadRef>> loadsByLoadCase;
    QMap<LoadCaseRef, QString> refusalsByLoadCase;
    QSet<NodeRef> reportedNodes;
    QMap<MemberRef, int> memberNumbers;
    QMap<NodeRef, int> nodeNumbers;
    // Written only under the lock below: read it elsewhere through pageAt.
    QList<Page> pages;
    QSharedPointer<Report> report;
    QList<LoadRef> selectedLoads;
    QList<MemberRef> selectedMembers;
    QList<NodeRef> selectedNodes;
    QList<MemberRef> members;
    QList<NodeRef> nodes;
    QList<LoadCaseRef> usedLoadCases;
    QList<GeometryGroupRef> usedGroups;
    QSharedPointer<ViewPoint> viewPoint;
    // The spheres the plates' pictures are fitted to: of all reported nodes,
    // and of the reported nodes of each used group. Worked out once for all
    // pages, since each means a pass over the whole structure.
    Vector4 reportSphere;
    QMap<const Group*, Vector4> groupSpheres;
    // Pictures the pages share; made as the pages are painted.
    QSharedPointer<ReportPictures> pictures;

signals:
    // The pages are laid out anew from nothing: none is laid out yet.
    void PagesCleared();
    // More pages are laid out; the count has grown.
    void PagesAdded();
    // The report is laid out to its end.
    void PagesLaidOut();
    // The model has changed since the layout began: it lays out no more.
    void ModelChangedSinceBegin();

private:
    struct Walk;
    // The members and nodes of a group's cover, alike for every cover of the group.
    struct Cover
    {
        QList<MemberRef> members;
        QList<NodeRef> nodes;
    };

    void initialise();
    void chooseObjects();
    void measureSpheres();
    // The loads of every used load case, expanded only for the kinds of case
    // whose loads are the structure's own or made per member.
    QSet<const Member*> loadedMembers();
    // Painting only reads the model's caches, so they are made valid here,
    // in the GUI thread under the document's read lock.
    void refreshCaches();
    // The loads of a used load case, sorted; expanded when first asked for.
    QList<LoadRef> loadsOf(const LoadCaseRef& loadCase);
    // The loads a chapter of the load case lists: the selected ones, else all.
    QList<LoadRef> chosenLoadsOf(const LoadCaseRef& loadCase);
    // One step of the walk: an entry of a block, or an object of a chapter;
    // false once the report has ended.
    bool stepWalk();
    void beginChapter(const QString& code, const LoadCaseRef& loadCase);
    void placeNextObject();
    void finish();
    bool needsPageBreak(const QString& next, const QString& previous) const;
    void closePage();
    QRectF addAreaToPage(double width, double height);
    void addPageBreak();
    void addLineBreak();
    Plate& addPlate(const QString& chapter, double width, double height, const GroupRef& group);

    const Cover& coverOf(const GroupRef& group);
    void layoutGroupCover(const GroupRef& group);
    void layoutLoadCaseCover(const LoadCaseRef& loadCase, const GroupRef& group, const QList<LoadRef>& loads);
    void layoutLoadInput(const LoadRef& load, const LoadCaseRef& loadCase, const GroupRef& group);
    // A load-input plate without a load: what the expansion said of its load case.
    void layoutRefusal(const LoadCaseRef& loadCase, const GroupRef& group);
    void layoutMemberInput(const MemberRef& member, const GroupRef& group);
    void layoutNodeInput(const NodeRef& node, const GroupRef& group);
    void layoutMemberGraphicalResults(const MemberRef& member, const QSharedPointer<AnalysisResultCase>& resultCase,
                                      const GroupRef& group);
    void layoutNodeGraphicalResults(const NodeRef& node, const QSharedPointer<AnalysisResultCase>& resultCase,
                                    const GroupRef& group);
    void layoutReactionsGraphical(const QSharedPointer<AnalysisResultCase>& resultCase, const QList<NodeRef>& nodes,
                                  const GroupRef& group);
    void layoutDeflectionsGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                    const QList<MemberRef>& members, const GroupRef& group);
    void layoutShearForcesGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                    const QList<MemberRef>& members, const GroupRef& group);
    void layoutBendingMomentsGraphical(const QSharedPointer<AnalysisResultCase>& resultCase,
                                       const QList<MemberRef>& members, const GroupRef& group);
    Plate& layoutOverview(const QString& chapter, const QSharedPointer<AnalysisResultCase>& resultCase,
                          const GroupRef& group);
    QSharedPointer<AnalysisResultCase> resultCaseFor(const LoadCaseRef& loadCase) const;

    // The document's change sums as the layout began: the model it shows.
    std::array<int, 3> modelSums() const;
    std::array<int, 3> sumsAtBegin{{0, 0, 0}};
    bool stale = false;
    // Guards pages, loadsByLoadCase and refusalsByLoadCase while the GUI thread adds to them.
    mutable QReadWriteLock growing;
    std::unique_ptr<Walk> walk;
    bool complete = false;
    qint64 steps = 0;
    // The report's load case and group, and the objects it shows: the selected ones, else all.
    LoadCaseRef loadCase;
    GroupRef group;
    QList<MemberRef> chosenMembers;
    QList<NodeRef> chosenNodes;
    QSet<const LoadCase*> usedLoadCaseSet;
    QHash<const LoadCase*, QList<LoadRef>> selectedLoadsByLoadCase;
    // Whether the loads of every used loading are expanded: all at once, in one pass over the loads.
    bool loadingsExpanded = false;
    QHash<const Group*, Cover> covers;
};

typedef QSharedPointer<ReportLayout> ReportLayoutRef;

Q_DECLARE_METATYPE(ReportLayoutRef)

// Lets a laid-out report travel through queued signals; called once at start-up.
void registerReportMetaTypes();
