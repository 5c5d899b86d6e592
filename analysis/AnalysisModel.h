#pragma once

#include "AnalysisInput.h"
#include "AnalysisLink.h"
#include "AnalysisResultCase.h"
#include "AnalysisSource.h"
#include "BandedSystem.h"
#include "MemberDeformation.h"
#include "ModelRefs.h"
#include "VaroObject.h"

#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <array>
#include <functional>
#include <memory>

class AnalysisDocument;
class AnalysisLoadCase;
class AnalysisOutput;

// The background analysis of one document. It polls the document's three
// staleness sums every 50 ms, reruns only the phases a change invalidated
// (topology, stiffness, loading with solution), and publishes one immutable
// output with an operating state and a status. Signals are emitted while
// the state lock is held: receivers must be connected queued.
class AnalysisModel : public QThread, public AnalysisLink
{
    Q_OBJECT

public:
    // The steps of the thread's loop, numbered as the phase table numbers them.
    enum Phase { Watch = 0, Topology = 2, Stiffness = 3, Solution = 4, Publish = 6 };

    // Computing time of the last run of each phase, and how often each ran
    // to its end.
    struct PhaseTimes
    {
        double topology = 0.0, stiffness = 0.0, solver = 0.0, compilation = 0.0; // seconds
        // Of the solver's time, the refinement's: its residuals and passes over the factors.
        double refinement = 0.0;
        int topologyRuns = 0, stiffnessRuns = 0, solverRuns = 0;
        // The cases of the last solver run that the refinement solved a second time.
        int refinedAgain = 0;
    };

    // Throws ExceptionCannotAllocate without a document. The document must
    // outlive the thread; a shared one is kept for as long as the model lives.
    explicit AnalysisModel(const AnalysisDocument* document, QObject* parent = nullptr);
    explicit AnalysisModel(const QSharedPointer<const AnalysisDocument>& document, QObject* parent = nullptr);

    void stop() override;

    // For tests: when set, called in the analysis's thread at every stop
    // check of the elimination and of the loading pass, with the phase; set
    // only while no analysis runs.
    static std::function<void(Phase)> _atStopCheck;
    // For tests: when set, called in the analysis's thread once it has
    // weighed what it is about to make, before it asks for any of it; set
    // only while no analysis runs.
    static std::function<void()> _afterWeighing;

    OperatingState operatingState() const override;
    QSharedPointer<AnalysisOutput> output() const override;
    QString statusMessage() const override;
    // State, status and output together, as one look under the state lock
    // sees them: the thread may change each between two separate reads. With
    // the output go the document's topology, stiffness and loading sums it
    // was worked out for: until the thread next looks, the output of a model
    // since edited stays published.
    struct Published
    {
        OperatingState state;
        QString status;
        QSharedPointer<AnalysisOutput> output;
        std::array<int, 3> sums;
    };
    Published published() const;
    VaroObjectRef statusObject() const override;
    PhaseTimes phaseTimes() const;
    int halfBandWidth() const { return input.halfBandWidth(); }
    // What the last weighing found the analysis to need before it asked for
    // memory: the band, the vectors of every case, the refinement's, the
    // records of the results and the output's copies (AnalysisFootprint).
    double weighedBytes() const;
    // Multiply-adds of the last elimination.
    double eliminationMultiplyAdds() const { return stiffness.eliminationMultiplyAdds(); }

    bool isTopologyValid() const;
    bool isStiffnessValid() const;
    bool isLoadingValid() const;

    bool performTopology();
    bool performStiffness();
    bool performSolver();

    // The piece's local matrix; a failed release names the model member.
    void computeMemberLocalStiffnessMatrix(const QSharedPointer<AnalysisMember>& m, Matrix12x12* k) const;
    bool buildStiffnessMatrix();
    bool eliminate();
    // Reads the loads and load cases into the source and the input; false
    // once carryOn answers false. Throws ExceptionAnalysisFault.
    bool readLoading(const std::function<bool()>& carryOn);
    // Weighs the band and, with the loading read, its whole solution
    // against what the machine can give now: before any of it is built.
    // False once carryOn answers false.
    bool weighAnalysis(bool withLoading, const std::function<bool()>& carryOn);
    bool buildLoadCases();
    bool buildLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase);
    bool solveForDisplacements();
    bool solveLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase);
    // Refines the solutions of the first-order cases (see
    // AnalysisModelRefinement.cpp): the correction kept with each, what
    // measures its error, and samples of the floor below which no
    // correction sees. False when abandoned.
    bool refineSolutions(const QList<QSharedPointer<AnalysisLoadCase>>& loadCases);
    // The vectors it keeps for each case, each in a map of its own and so
    // many times all the rows long: the correction c; the next correction,
    // which measures the error of x + c (c's own block until a second pass
    // makes one beside it); and the floor's samples, one after the other.
    // The weighing counts them from here.
    enum KeptVector { Correction, NextCorrection, Floor, keptVectors };
    static constexpr int keptLengths[keptVectors] = {1, 1, AnalysisResultCase::EndErrors::samples};
    // Those that a case solves for side by side in the first pass over the factors.
    static constexpr int firstPassColumns = keptLengths[Correction] + keptLengths[Floor];
    // A second pass for the given cases: their error measured anew.
    bool refineAgain(const QList<QSharedPointer<AnalysisLoadCase>>& loadCases);

    // A piece's end force at a restrained row, which the residual P − K·d
    // turns into a reaction, with its error and the part of it below the
    // solution's.
    struct ReactionShare
    {
        int row;
        MemberDeformation::Extended force;
        double error, below;
    };
    void compileFirstOrderResults();
    QSharedPointer<AnalysisResultCase>
    compileResultsForFirstOrderLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase,
                                        const QList<QSharedPointer<AnalysisSourceNode>>& nodes,
                                        const QList<QSharedPointer<AnalysisSourceMember>>& members,
                                        const QVector<int>& keyOrder, bool* undecided = nullptr) const;

signals:
    void OperatingStateChanged();
    void OutputChanged();
    void StatusChanged();

protected:
    void run() override;

private:
    void setOperatingState(OperatingState state);
    void setOutput(const QSharedPointer<AnalysisOutput>& output);
    void clearOutput();
    void setStatus(const QString& message, const VaroObjectRef& object);
    bool keepRunningNow() const;
    // The loading read in the stiffness phase, before the band, so that the
    // whole analysis is weighed first; false when the stiffness phase is to
    // end. A loading that faults is read again, and told, by the solution
    // phase, which a change of the loading alone reruns.
    bool readLoadingAhead();
    // Whether the loading pass under way is still wanted: its stop check.
    bool isLoadingWanted() const;
    // Frees what the thread built, before it ends, a piece at a time; the
    // rest stays when the program is ending. Who lets go of what, and where:
    // AnalysisDisposal.
    void releaseHoldings();
    // Destroys the loads of this thread that others let go of: a slice, and
    // the rest while nothing else is wanted of it.
    void destroyHandedBack(VaroObject::Keeping* keeping);
    void waitFor(unsigned long ms);
    bool busy() const;
    // The band and the vectors of the cases held now, which the next
    // phases give up for what they make, and the rooms they work in again.
    double heldBytes() const;
    double roomBytes() const;
    // The model node owning a free row, or the one its bridge node stands at.
    NodeRef nodeOfRow(int row) const;
    // What forming a case's rounding works in, when kept for the next.
    struct LoadVectorRoom
    {
        std::vector<double> sizes;
        std::vector<int> terms;
    };
    // The load vector of a case at every row; with `rounding`, what
    // forming its loads may have left of each row, as a load of its own.
    void loadVectorOf(const AnalysisLoadCase& loadCase, QVector<double>* P, QVector<double>* rounding,
                      LoadVectorRoom* in = nullptr) const;
public:
    // How far each sample of the floor moves a stored coordinate at the
    // most, in units of its last place (AnalysisModelRefinement.cpp).
    static constexpr int lastDigits = 3;
    // What sample s of the floor does to the axes of a member from a to b
    // (its model nodes), of the given axes, length and roll: its ends moved
    // by their positions' last digits with the sample's signs.
    static MemberDeformation::AxesChange positionSampleOf(const AnalysisNode& a, const AnalysisNode& b,
                                                          const Matrix3x3& axes, double L, const Vector3& roll,
                                                          int sample);

private:
    // The rows of a piece's twelve freedoms.
    static void rowsOfPiece(const QVector<int>& rows, const AnalysisNode& a, const AnalysisNode& b, int idx[12]);
    // P − K·(x + c) at the free rows, member by member in extended
    // precision from the pieces' deformations (c may be null); with `bound`,
    // also what the rounding of each row's sum may be; with `kinked`, for
    // each of the floor's samples in turn, the load that its change of the
    // positions puts on the free rows, the movements held.
    bool residualOf(const QVector<double>& P, const QVector<double>& x, const double* c, QVector<double>* r,
                    QVector<double>* bound, QVector<double>* kinked) const;
    // Adds to each sample's load, in `kinked`, what the sample's change of
    // the positions does to the case's loads given in member axes, which
    // turn with their members.
    void addTurnedLoads(const AnalysisLoadCase& loadCase, QVector<double>* kinked) const;
    // Solves `count` vectors of F rows side by side in place; false when
    // abandoned.
    bool solved(std::vector<double>* block, int count) const;
    // Room that the residuals and the refinement's passes work in, kept
    // from one analysis to the next as the band is: each new page the
    // system gives is zeroed and mapped for it, at a cost above that of the
    // work done in it. Used by the analysis thread alone.
    struct RefinementRoom
    {
        std::vector<MemberDeformation::Extended> forces, sum;
        std::vector<double> sizes, kinks, size, block;
        std::vector<int> terms;
        QVector<double> r, bound, kinked, P, formed;
        LoadVectorRoom loads;
    };
    mutable RefinementRoom room;
    // The same for a case's results pass, one room for each case compiled
    // at once (AnalysisModelResults.cpp).
    struct CompileRoom;
    mutable QMutex compileRoomsMutex;
    mutable std::vector<std::shared_ptr<CompileRoom>> compileRooms;

    mutable QMutex flagMutex;
    bool stopRequested = false;
    AnalysisInput input;
    bool keepRunning = false;
    QWaitCondition wakeUp;
    QMutex waitMutex;
    BandedSystem stiffness;
    OperatingState state = NoResults;
    QSharedPointer<AnalysisOutput> outputValue;
    std::array<int, 3> outputSums{}; // read only beside an output, which sets them
    mutable QReadWriteLock stateLock;
    QMap<QSharedPointer<AnalysisLoadCase>, QVector<double>> loadVectors;
    QMap<QSharedPointer<AnalysisLoadCase>, QVector<double>> displacementVectors;
    // Per load case, what refineSolutions keeps beside the solution (KeptVector).
    QMap<QSharedPointer<AnalysisLoadCase>, QVector<double>> correctionVectors;
    QMap<QSharedPointer<AnalysisLoadCase>, QVector<double>> nextCorrectionVectors;
    QMap<QSharedPointer<AnalysisLoadCase>, QVector<double>> floorVectors;
    AnalysisSource source;
    QString message = QStringLiteral("Not analysed");
    VaroObjectRef object;
    const QSharedPointer<const AnalysisDocument> sharedDocument;
    const AnalysisDocument* document;
    bool stiffnessValid = false;
    bool topologyValid = false;
    int loadingStamp = 0;
    int stiffnessStamp = 0;
    int topologyStamp = 0;
    // Per-phase timing, written by the analysis thread.
    PhaseTimes times;
    double weighed = 0.0; // under the state lock
    // The loading sum that the stiffness phase read the loading at, which
    // the solution phase takes as it is while the sum stays; cleared once taken.
    bool loadingReadAhead = false;
    int loadingAheadStamp = 0;
    double loadingAheadSeconds = 0.0;
    // Rows and the model view of the numbered input, taken once per stiffness phase.
    QVector<int> rows;
    int F = 0;
    int R = 0;
};
