#include "BudgetTesting.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "DocumentXml.h"
#include "FileLimitTesting.h"
#include "NativeContainer.h"
#include "ReadingBudget.h"
#include "StructureModel.h"
#include "TestMain.h"
#include "UnitSystem.h"
#include "ViewPoint.h"

#include <QTemporaryDir>
#include <QtTest>

using NativeContainer::Status;

// Each limit of a model file met at its real size, once: a text that meets
// it is saved and read again, one that passes it by the least is refused,
// with a message that names it. Every other check at a limit runs at limits
// a hundred times smaller (tst_container, tst_documentxml, tst_writtenforms),
// as do the models of each kind of object alike, past the size that a
// file's own size holds to.
class TestFileLimits : public QObject
{
    Q_OBJECT

private slots:
    void init() { QCOMPARE(FileLimits::current(), FileLimits()); }
    void cost();
    void modelTextSize();
    void textRun();
    void everyKindWrittenAlikeOpens_data();
    void everyKindWrittenAlikeOpens();
    void trapezoidLoadsAlikeSaveAsFarCompressed();
};

namespace {

// Writes `text` over a small model, and says why it was not written; the
// file then holds the text, or still the small model.
QString written(const QByteArray& text)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.varou"));
    const QByteArray small = "<Content><Document/></Content>";
    if (!NativeContainer::writeFile(path, small))
        return QStringLiteral("the small model was not written");
    QString why;
    const bool done = NativeContainer::writeFile(path, text, &why);
    QByteArray read;
    if (NativeContainer::readFile(path, &read) != Status::Ok)
        return QStringLiteral("the file does not read");
    if (read != (done ? text : small))
        return QStringLiteral("the file holds another text");
    return done ? QString() : why;
}

// Bytes read as a model file, and why they were refused; `text` is left as
// it was unless they open.
Status readAsFile(const QByteArray& bytes, QByteArray* text, QString* why)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("model.varou")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return Status::CannotLoad;
    file.close();
    return NativeContainer::readFile(file.fileName(), text, why);
}

// A text opened as a window opens one, and why it was refused.
QString opened(const QByteArray& text)
{
    DocumentModel document(QSharedPointer<UnitSystem>(new UnitSystem));
    ViewPoint viewPoint;
    CurrentState state;
    QString error;
    bool tooLarge = false;
    if (DocumentXml::openContent(text, &document, &viewPoint, &state, &error, nullptr, &tooLarge))
        return QString();
    return (tooLarge ? QStringLiteral("too large: ") : QString()) + error;
}

// The model of `count` objects alike, `element` again and again with each
// '#' its number, after `head` in a document, as the program writes it;
// why it did not open instead.
QByteArray writtenAlike(const QByteArray& head, const QByteArray& element, int count, const QByteArray& tail,
                        QString* error)
{
    QByteArray elements;
    for (int i = 0; i < count; ++i)
        elements += QByteArray(element).replace('#', QByteArray::number(i));
    DocumentModel document(QSharedPointer<UnitSystem>(new UnitSystem));
    ViewPoint viewPoint;
    CurrentState state;
    if (!DocumentXml::openContent("<Content><Document>" + head + elements + tail + "</Document></Content>", &document,
                                  &viewPoint, &state, error))
        return QByteArray();
    return DocumentXml::writeContent(&document, &viewPoint, &state, error);
}

const QByteArray twoNodes =
    "<Node ref=\"a\"><Position>0,0,0</Position></Node><Node ref=\"b\"><Position>4,0,0</Position></Node>";
const QByteArray aMember = twoNodes + "<Member ref=\"m\"><NodeA>a</NodeA><NodeB>b</NodeB></Member>";
const QByteArray aLoading = "<LoadCase ref=\"c\"><Name>Dead</Name></LoadCase>";
const QByteArray anAxis = "<Axis><Vector>0,1,0</Vector></Axis>";

} // namespace

// Bare nodes with a value each cost 13 units, beside the 6 of the three
// elements around them: 3,461,538 of them cost 45,000,000 exactly.
void TestFileLimits::cost()
{
    const qint64 nodes = 3461538;
    const QByteArray head = "<Content><Document><Structure>";
    const QByteArray end = "</Structure></Document></Content>";
    const QByteArray node = "<Node><x/></Node>";
    QByteArray text = head + nodesWithValues(nodes) + end;
    QCOMPARE(costOf(text), FileLimits::current().cost);
    QCOMPARE(written(text), QString());

    text.insert(head.size(), node);
    const QString why = QStringLiteral("it has 3,461,539 nodes, more than the 3,461,538 that a model file may hold "
                                       "beside its other objects");
    QCOMPARE(written(text), QStringLiteral("The model is too large to save: %1.").arg(why));
    QByteArray read = "untouched";
    QString tooLarge;
    QCOMPARE(NativeContainer::unpack(NativeContainer::pack(text), &read, &tooLarge), Status::TooLarge);
    QCOMPARE(read, QByteArray("untouched"));
    QCOMPARE(tooLarge, ReadingBudget::tooLargeToOpen(why));
    QCOMPARE(opened(text), "too large: " + ReadingBudget::tooLargeToOpen(why));
}

// A text of blanks between unknown elements, in stretches of a megabyte:
// at a unit for every six bytes it costs just under the limit of cost, and
// nothing of it is written again but itself. It compresses as a model's
// text does, so that its file's size allows it.
void TestFileLimits::modelTextSize()
{
    const qint64 limit = FileLimits::current().modelTextSize;
    const QByteArray head = "<Content><Document>";
    const QByteArray end = "</Document></Content>";
    std::mt19937 random(109);
    const QByteArray stretch = "<a>" + blanksLikeAModel((1 << 20) - 7, random) + "</a>";
    QByteArray text = head;
    text.reserve(int(limit) + 1);
    while (text.size() + stretch.size() + end.size() <= limit)
        text += stretch;
    text += "<a>" + blanksLikeAModel(limit - text.size() - end.size() - 7, random) + "</a>" + end;
    QCOMPARE(text.size(), int(limit));
    QVERIFY(costOf(text) < FileLimits::current().cost);
    QCOMPARE(written(text), QString());

    text.insert(head.size() + 3, ' ');
    QCOMPARE(written(text), QStringLiteral("The model is too large to save: its text of 257 MB is over the 256 MB that "
                                           "a model file may hold."));
    // A file that holds so long a text is too large to open, and said so; so
    // is one larger than any file of the longest text, unread.
    QByteArray read = "untouched";
    QString why;
    QCOMPARE(readAsFile(NativeContainer::pack(text), &read, &why), Status::TooLarge);
    QCOMPARE(read, QByteArray("untouched"));
    QCOMPARE(why, QStringLiteral("The model is too large to open: its text of 257 MB is over the 256 MB that a "
                                 "model file may hold."));
    QTemporaryDir folder;
    QFile sparse(folder.filePath(QStringLiteral("sparse.varou")));
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(largestModelFileSize() + 1));
    sparse.close();
    QCOMPARE(NativeContainer::readFile(sparse.fileName(), &read, &why), Status::TooLarge);
    QCOMPARE(why, QStringLiteral("The model is too large to open: its file of 257 MB is over the 256 MB that a "
                                 "model file may hold."));
}

// The longest run of a text, 4 MB without '<' or '>', in the file and in
// what a title is written as: each quotation mark of a note as "&quot;".
void TestFileLimits::textRun()
{
    const int limit = int(FileLimits::current().textRun);
    const auto padded = [](int blanks) {
        return "<Content>" + QByteArray(blanks, ' ') + "<Document><Titles/></Document></Content>";
    };
    QCOMPARE(written(padded(limit)), QString());
    QCOMPARE(opened(padded(limit)), QString());
    const QString why = QStringLiteral("it holds a text of more than 4 MB without a break");
    QCOMPARE(written(padded(limit + 1)), QStringLiteral("The model is too large to save: %1.").arg(why));
    QByteArray read = "untouched";
    QString refused;
    QCOMPARE(readAsFile(NativeContainer::pack(padded(limit + 1)), &read, &refused), Status::TooLarge);
    QCOMPARE(read, QByteArray("untouched"));
    QCOMPARE(refused, "The model is too large to open: " + why + ".");
    QCOMPARE(opened(padded(limit + 1)), "too large: " + ReadingBudget::tooLargeToOpen(why));

    // 699,050 marks and 4 letters are 4,194,304 bytes written.
    const auto note = [](int letters) {
        return "<Content><Document><Titles><Note>" + QByteArray(699050, '"') + QByteArray(letters, 'n')
               + "</Note></Titles></Document></Content>";
    };
    QCOMPARE(opened(note(4)), QString());
    QCOMPARE(opened(note(5)), "too large: " + ReadingBudget::tooLargeToOpen(why));
}

void TestFileLimits::everyKindWrittenAlikeOpens_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("tail");
    const QByteArray structure = "<Structure>";
    const QByteArray end = "</Structure>";
    const QByteArray section = "<CrossSection><Shape>1</Shape><OverallDepth>0.3</OverallDepth><Area>0.01</Area>"
                               "</CrossSection><Material><E>2.1e11</E><G>8.1e10</G><Density>7850</Density>"
                               "<CTE>1.2e-05</CTE></Material>";
    const QByteArray node = "<Node ref=\"n#\"><Position>0,0,0</Position></Node>";
    const auto row = [](const char* name, const QByteArray& head, const QByteArray& element, int count,
                        const QByteArray& tail) { QTest::newRow(name) << head << element << count << tail; };
    row("nodes", structure, node, 3000, end);
    row("supports", structure,
        "<Support ref=\"s#\"><Name>Pin</Name><Dof>7</Dof></Support>"
        "<Node ref=\"n#\"><Position>0,0,0</Position><Support>s#</Support></Node>",
        2000, end);
    row("members of one section type", structure + twoNodes + "<SectionType ref=\"t\">" + section + "</SectionType>",
        "<Member ref=\"m#\"><NodeA>a</NodeA><NodeB>b</NodeB><SectionType>t</SectionType></Member>", 2000, end);
    row("section types with their materials", structure + twoNodes,
        "<SectionType ref=\"t#\">" + section
            + "</SectionType><Member ref=\"m#\"><NodeA>a</NodeA><NodeB>b</NodeB><SectionType>t#</SectionType></Member>",
        400, end);
    row("member axes", structure + twoNodes,
        "<MemberAxis ref=\"x#\">" + anAxis
            + "</MemberAxis><Member ref=\"m#\"><NodeA>a</NodeA><NodeB>b</NodeB><Axis>x#</Axis></Member>",
        1000, end);
    const QByteArray onTheMember = "<Member>m</Member><LoadCase>c</LoadCase>";
    row("point loads", aLoading + structure + aMember,
        "<PointLoad ref=\"p#\">" + onTheMember + "<Pair position=\"0.5\">-10000</Pair></PointLoad>", 2000, end);
    row("torque loads", aLoading + structure + aMember,
        "<TorqueLoad ref=\"p#\">" + onTheMember + "<Pair position=\"0.5\">200</Pair></TorqueLoad>", 2000, end);
    row("trapezoid loads of one axis",
        aLoading + structure + aMember + "<LoadAxis ref=\"x\">" + anAxis + "</LoadAxis>",
        "<TrapezoidLoad ref=\"p#\">" + onTheMember
            + "<LoadAxis>x</LoadAxis><Pair position=\"0\">-10000</Pair><Pair position=\"1\">-10000</Pair>"
              "</TrapezoidLoad>",
        2000, end);
    row("load axes", aLoading + structure + aMember,
        "<LoadAxis ref=\"x#\">" + anAxis + "</LoadAxis><PointLoad ref=\"p#\">" + onTheMember
            + "<LoadAxis>x#</LoadAxis><Pair position=\"0.5\">-10000</Pair></PointLoad>",
        1000, end);
    row("loadings", QByteArray(), "<LoadCase ref=\"c#\"><Name>Dead</Name></LoadCase>", 2000, QByteArray());
    row("gravity cases", QByteArray(),
        "<GravityCase ref=\"g#\"><Name>G</Name><Acceleration>9.81</Acceleration>" + anAxis + "</GravityCase>",
        1500, QByteArray());
    row("sway cases", aLoading,
        "<SwayCase ref=\"w#\"><Name>S</Name><Take>1</Take><Apply>0</Apply><Factor ref=\"c\">0.01</Factor></SwayCase>",
        1500, QByteArray());
    row("combinations", aLoading, "<Combination ref=\"k#\"><Name>C</Name><Factor ref=\"c\">1.35</Factor></Combination>",
        2000, QByteArray());
    // Each names the same loadings, in the same order: the text repeats
    // itself from one combination to the next.
    QByteArray loadings;
    QByteArray factors;
    for (int i = 0; i < 20; ++i) {
        loadings += "<LoadCase ref=\"L" + QByteArray::number(i) + "\"><Name>L" + QByteArray::number(i)
                    + "</Name></LoadCase>";
        factors += "<Factor ref=\"L" + QByteArray::number(i) + "\">1.5</Factor>";
    }
    row("combinations of the same loadings", loadings, "<Combination ref=\"k#\"><Name>C</Name>" + factors + "</Combination>",
        600, QByteArray());
    row("geometry groups", QByteArray(), "<GeometryGroup ref=\"q#\"><Name>G</Name></GeometryGroup>", 2000,
        QByteArray());
    QByteArray selection = "<Selection>";
    for (int i = 0; i < 2000; ++i)
        selection += "<ref>n" + QByteArray::number(i) + "</ref>";
    row("selected objects", structure, node, 2000, end + selection + "</Selection>");
    row("reports", aLoading,
        "<Reports><Report ref=\"r#\"><Block><Item chapter=\"1\"/><LoadCase>c</LoadCase></Block></Report></Reports>",
        2000, QByteArray());
    row("report items", "<Reports><Report ref=\"r\"><Block>", "<Item chapter=\"1\"/>", 8000,
        "</Block></Report></Reports>");
    row("stored views", "<ViewPointMemory>",
        "<index>#</index><ViewPoint><focalPoint>1,2,3</focalPoint><distance>40</distance></ViewPoint>", 1000,
        "</ViewPointMemory>");
}

// Whatever the program writes, it opens: a model of any kind of object
// alike, past the size that its file's own size holds to, is saved, and its
// file opens, however far its text compresses.
void TestFileLimits::everyKindWrittenAlikeOpens()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, element);
    QFETCH(int, count);
    QFETCH(QByteArray, tail);
    const ScaledFileLimits limits;
    QString error;
    const QByteArray text = writtenAlike(head, element, count, tail, &error);
    QVERIFY2(!text.isEmpty(), qPrintable(error));
    QVERIFY(costOf(text) > 2 * FileLimits::current().unheldCost);
    QCOMPARE(written(text), QString());
    QCOMPARE(opened(text), QString());
}

// At the real limits, 60,000 trapezoid loads alike on one member, past the
// cost that a file's own size holds to, are saved as far as they compress,
// and open.
void TestFileLimits::trapezoidLoadsAlikeSaveAsFarCompressed()
{
    QString error;
    const QByteArray text = writtenAlike(aLoading + "<Structure>" + aMember,
                                         "<TrapezoidLoad ref=\"p#\"><Member>m</Member><LoadCase>c</LoadCase>"
                                         "<Pair position=\"0\">-10000</Pair><Pair position=\"1\">-10000</Pair>"
                                         "</TrapezoidLoad>",
                                         60000, "</Structure>", &error);
    QVERIFY2(!text.isEmpty(), qPrintable(error));
    QVERIFY(costOf(text) > FileLimits::current().unheldCost);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.varou"));
    QVERIFY2(NativeContainer::writeFile(path, text, &error), qPrintable(error));
    QByteArray read;
    qint64 giving = 0;
    QCOMPARE(NativeContainer::readFile(path, &read, nullptr, nullptr, &giving), Status::Ok);
    QCOMPARE(read, text);
    QCOMPARE(giving, NativeContainer::givingBytesOf(qCompress(text, 9)));
    QCOMPARE(opened(read), QString());
}


VARO_TEST_MAIN(TestFileLimits)
#include "tst_filelimits.moc"
