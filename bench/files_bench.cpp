// Opening large models: plane grids of N x N nodes 3 m apart, each row a
// beam along x of N - 1 members of one section, pinned at every node, with a
// point load in one load case at the middle of each row's first member. The
// program writes them itself, so their text is what a user's save holds:
// about 28, 36, 115 and 174 MB for 300, 340, 600 and 738 nodes a side.
//
// Each opening runs in a process of its own, as a user's does: the time is
// that of the opening, as the process measures it (its start would weigh most
// in a small file's time), and the peak memory the largest any opening reached,
// as the process reports it before it ends. The files are written by a
// process of their own too, so that the benchmark stays small to start them.
//
//   files_bench                  the benchmark (files written to a temporary folder)
//   files_bench --write FOLDER   writes grid300.varou, grid340.varou, grid600.varou and grid738.varou,
//                                and loads.varou of the most point loads a file holds
//   files_bench --measure FILE...  prints, for each model file or model text (.xml), its
//                                text and cost per byte of the compressed stream, the
//                                writer's, then the same for a model of the most point
//                                loads a file holds, all on one member
//   files_bench --forge FOLDER   writes forged0.varou, forged1.varou, ... of the kinds below
//   files_bench --open FILE      opens the file, prints "opened" or "refused", the
//                                opening's time in ns and its peak memory in kB, and ends
//
// Refusing files that hold a text far past the longest a model file may
// hold: 300 MiB, 1 GiB, 2 GiB and the 4 GiB - 1 that the largest header
// states, compressed as the writer compresses (a few hundred kB to 4 MB on
// disk), each of blanks in two forms: in stretches of a MiB between
// elements (form 0), where nothing but the length tells the text from a
// model's, and in one run (form 1). Each is refused in the benchmark's own
// process, as the main window refuses it, and the time is that of the
// refusal alone.
//
// Opening forged files, each of a few hundred kB at the real limits (the
// kinds of FileLimitTesting.h): refused or opened, each in a process of its
// own as a grid is, so that the time per byte on disk compares with a grid's.

#include "BenchSections.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "DocumentXml.h"
#include "FileLimitTesting.h"
#include "LoadCaseLibrary.h"
#include "Libraries.h"
#include "Loading.h"
#include "Material.h"
#include "Member.h"
#include "NativeContainer.h"
#include "Node.h"
#include "PointLoad.h"
#include "ReadingBudget.h"
#include "SectionType.h"
#include "StructureModel.h"
#include "Support.h"
#include "UnitSystem.h"
#include "ViewPoint.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

const int sides[] = {300, 340, 600, 738};

QString gridFile(const QString& folder, int n)
{
    return QDir(folder).filePath(QStringLiteral("grid%1.varou").arg(n));
}

QByteArray gridText(int n)
{
    DocumentModel document(QSharedPointer<UnitSystem>(new UnitSystem));
    const MaterialRef steel(new Material({"Steel"}, 210e9, 81e9, 7850, 12e-6));
    const SectionTypeRef section(VaroObject::make<SectionType>(makeBenchIBeam(), steel));
    const SupportRef pinned(VaroObject::make<Support>("Pinned", Dof(Dof::X | Dof::Y | Dof::Z)));
    const LoadingRef imposed(VaroObject::make<Loading>("Imposed"));
    document.libraries()->loadCaseLibrary()->append(imposed);

    QList<VaroObjectRef> objects;
    QVector<NodeRef> nodes;
    nodes.reserve(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const NodeRef node(VaroObject::make<Node>());
            node->setPosition(Vector3(3.0 * i, 0.0, 3.0 * j));
            node->setSupport(pinned);
            nodes.append(node);
            objects << node;
        }
    const auto member = [&](int a, int b, bool loaded) {
        const MemberRef m(VaroObject::make<Member>(nodes[a], nodes[b]));
        m->setSectionType(section);
        objects << m;
        if (loaded) {
            const LoadRef load(VaroObject::make<PointLoad>(m));
            load->setLoadCase(imposed);
            load->setPositionedForces({{0.5, -10e3}});
            objects << load;
        }
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i + 1 < n; ++i)
            member(j * n + i, j * n + i + 1, i == 0);
    document.structureModel()->appendObjects(objects);
    ViewPoint viewPoint;
    CurrentState state;
    return DocumentXml::writeContent(&document, &viewPoint, &state);
}

// The most point loads a model file holds, as the README has it, all alike
// on one member.
QByteArray loadsText(int count)
{
    DocumentModel document(QSharedPointer<UnitSystem>(new UnitSystem));
    const LoadingRef imposed(VaroObject::make<Loading>("Imposed"));
    document.libraries()->loadCaseLibrary()->append(imposed);
    const NodeRef a(VaroObject::make<Node>());
    const NodeRef b(VaroObject::make<Node>());
    b->setPosition(Vector3(3.0, 0.0, 0.0));
    const MemberRef member(VaroObject::make<Member>(a, b));
    QList<VaroObjectRef> objects{a, b, member};
    for (int i = 0; i < count; ++i) {
        const LoadRef load(VaroObject::make<PointLoad>(member));
        load->setLoadCase(imposed);
        load->setPositionedForces({{0.5, -10e3}});
        objects << load;
    }
    document.structureModel()->appendObjects(objects);
    ViewPoint viewPoint;
    CurrentState state;
    return DocumentXml::writeContent(&document, &viewPoint, &state);
}

void printMeasures(const QString& name, const QByteArray& text)
{
    const QByteArray stream = qCompress(text, 9);
    const qint64 compressed = stream.size();
    // What a text and its cost are held to.
    const qint64 giving = NativeContainer::givingBytesOf(stream);
    XmlTextBudget budget;
    budget.take(text);
    std::printf("%s: %lld bytes compressed, %lld giving text, %lld of text (%.1f a byte), cost %lld (%.2f a "
                "byte)\n",
                qPrintable(name), compressed, giving, qint64(text.size()), double(text.size()) / giving,
                budget.cost(), double(budget.cost()) / giving);
}

int measure(const QStringList& paths)
{
    for (const QString& path : paths) {
        QByteArray text;
        if (path.endsWith(QLatin1String(".xml"))) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                text = file.readAll();
        } else if (NativeContainer::readFile(path, &text) != NativeContainer::Status::Ok) {
            text.clear();
        }
        if (text.isEmpty())
            return 1;
        printMeasures(QFileInfo(path).fileName(), text);
    }
    printMeasures(QStringLiteral("1.3 million point loads"), loadsText(1300000));
    return 0;
}

QString loadsFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("loads.varou"));
}

bool writeGrids(const QString& folder)
{
    for (const int n : sides) {
        const QByteArray text = gridText(n);
        std::printf("grid %d x %d: %lld bytes of text\n", n, n, qint64(text.size()));
        if (!NativeContainer::writeFile(gridFile(folder, n), text))
            return false;
    }
    return NativeContainer::writeFile(loadsFile(folder), loadsText(1300000));
}

// Opens as the main window does, and ends at once.
int openFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray text;
    QString error;
    bool opened = NativeContainer::readFile(path, &text, &error) == NativeContainer::Status::Ok;
    if (opened) {
        DocumentModel* document = new DocumentModel(QSharedPointer<UnitSystem>(new UnitSystem));
        ViewPoint viewPoint;
        CurrentState state;
        opened = DocumentXml::openContent(text, document, &viewPoint, &state, &error);
    }
    const qint64 elapsed = timer.nsecsElapsed();
    if (!opened)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    std::printf(opened ? "opened\n" : "refused\n");
    std::printf("ns %lld\n", elapsed);
    // The peak of this program alone, not of the one that started it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("peak %lld\n", line.mid(6).trimmed().split(' ').first().toLongLong());
    std::fflush(nullptr);
    // What a window holds stays until the process ends.
    std::_Exit(0);
}

QString folder;
QMap<int, qint64> textSizes;

bool gridsWritten();

// Runs this program with the arguments; its output, or empty when it failed.
QByteArray runSelf(const QStringList& arguments)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The figure after "key " in an opening's output; 0 without one.
qint64 figureOf(const QByteArray& output, const QByteArray& key)
{
    const int at = output.indexOf(key + ' ');
    return at < 0 ? 0 : output.mid(at + key.size() + 1).split('\n').first().trimmed().toLongLong();
}

// Opens the file in a process of its own for each iteration.
void openWritten(benchmark::State& state, const QString& path)
{
    if (!gridsWritten()) {
        state.SkipWithError("the grids were not written");
        return;
    }
    qint64 peak = 0;
    for (auto _ : state) {
        const QByteArray output = runSelf({QStringLiteral("--open"), path});
        state.SetIterationTime(figureOf(output, "ns") / 1e9);
        if (!output.startsWith("opened\n")) {
            state.SkipWithError("the file did not open");
            break;
        }
        peak = qMax(peak, figureOf(output, "peak"));
    }
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["peak_MB"] = peak / 1024.0;
}

void BM_OpenGrid(benchmark::State& state)
{
    openWritten(state, gridFile(folder, int(state.range(0))));
    state.counters["text_MB"] = textSizes.value(int(state.range(0))) / 1e6;
}
BENCHMARK(BM_OpenGrid)
    ->Arg(300)
    ->Arg(340)
    ->Arg(600)
    ->Arg(738)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

// The most point loads a model file holds, all alike on one member.
void BM_OpenLoads(benchmark::State& state)
{
    openWritten(state, loadsFile(folder));
}
BENCHMARK(BM_OpenLoads)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// Written once, by a process of its own, when the first grid is opened.
bool gridsWritten()
{
    static const bool written = [] {
        const QByteArray output = runSelf({QStringLiteral("--write"), folder});
        for (const QByteArray& line : output.split('\n')) {
            int n = 0;
            long long bytes = 0;
            if (std::sscanf(line.constData(), "grid %d x %*d: %lld", &n, &bytes) == 2)
                textSizes.insert(n, bytes);
        }
        return textSizes.size() == int(sizeof sides / sizeof sides[0]);
    }();
    return written;
}

// Qt's layout of `length` bytes of blanks, in stretches of a MiB between
// elements or in one run, compressed as the writer compresses.
QByteArray compressedBlanks(qint64 length, bool oneRun)
{
    QByteArray stretch(1 << 20, ' ');
    if (!oneRun) {
        stretch.replace(0, 3, "<a>");
        stretch.replace(stretch.size() - 4, 4, "</a>");
    }
    return compressedRepeats(stretch, length, quint32(length));
}

const qint64 refusedLengths[] = {qint64(300) << 20, qint64(1) << 30, qint64(2) << 30, (qint64(4) << 30) - 1};

void BM_RefuseTooLong(benchmark::State& state)
{
    const qint64 length = refusedLengths[state.range(0)];
    const bool oneRun = state.range(1) == 1;
    const QString path = QDir(folder).filePath(QStringLiteral("blanks%1-%2.varou").arg(length).arg(oneRun));
    if (!QFile::exists(path)) {
        const QByteArray bytes = NativeContainer::packCompressed(compressedBlanks(length, oneRun));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    for (auto _ : state) {
        QByteArray text;
        QString why;
        if (NativeContainer::readFile(path, &text, &why) != NativeContainer::Status::TooLarge) {
            state.SkipWithError("the file was not refused as too large");
            break;
        }
    }
    state.counters["text_MiB"] = double(length) / (1 << 20);
    state.counters["file_kB"] = QFileInfo(path).size() / 1e3;
}
BENCHMARK(BM_RefuseTooLong)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

QString forgedFile(const QString& folder, int kind)
{
    return QDir(folder).filePath(QStringLiteral("forged%1.varou").arg(kind));
}

bool writeForged(const QString& folder, int kind)
{
    const QString path = forgedFile(folder, kind);
    if (QFile::exists(path))
        return true;
    const QByteArray bytes = NativeContainer::packCompressed(forgedStream(forgedKinds[kind].forgery));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void BM_OpenForged(benchmark::State& state)
{
    const ForgedKind& kind = forgedKinds[state.range(0)];
    const QString path = forgedFile(folder, int(state.range(0)));
    if (!writeForged(folder, int(state.range(0)))) {
        state.SkipWithError("the file was not written");
        return;
    }
    state.SetLabel(kind.name);
    qint64 peak = 0;
    QByteArray output;
    for (auto _ : state) {
        output = runSelf({QStringLiteral("--open"), path});
        state.SetIterationTime(figureOf(output, "ns") / 1e9);
        if (output.isEmpty()) {
            state.SkipWithError("the opening failed");
            break;
        }
        peak = qMax(peak, figureOf(output, "peak"));
    }
    state.counters["opened"] = output.startsWith("opened") ? 1 : 0;
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["peak_MB"] = peak / 1024.0;
}
BENCHMARK(BM_OpenForged)
    ->DenseRange(0, int(sizeof forgedKinds / sizeof forgedKinds[0]) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--open"))
        return openFile(arguments.at(2));
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--measure"))
        return measure(arguments.mid(2));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--write"))
        return writeGrids(arguments.at(2)) ? 0 : 1;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--forge")) {
        for (int kind = 0; kind < int(sizeof forgedKinds / sizeof forgedKinds[0]); ++kind) {
            if (!writeForged(arguments.at(2), kind))
                return 1;
            std::printf("forged%d.varou: %s\n", kind, forgedKinds[kind].name);
        }
        return 0;
    }
    QTemporaryDir temporary;
    folder = temporary.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
