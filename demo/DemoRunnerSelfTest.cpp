/*
 * Supports DemoRunner's self-test mode. While any runner watches, a single BoxWatch stands in for
 * the installed UserDialogs. Message boxes raised under a window with a DemoRunner child go to
 * that runner, which during a self-test turns the box text into the test's failure instead of
 * showing it. Headings noted from the script's pages name the script and chapter in the failure
 * message. Records pulled from the script's stack are stored in selfTest, and
 * compareGeometryRecord measures the open document's model against the geometry record, failing
 * the test on any difference.
 */
#include "DemoRunner.h"

#include "DocumentModel.h"
#include "Member.h"
#include "Node.h"
#include "StructureModel.h"
#include "Support.h"
#include "UserDialogs.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>

namespace {

// Boxes pass on to the dialogs that were in place when the first runner came;
// a box raised inside a window that plays a demonstration is offered to its
// runner first.
class BoxWatch : public UserDialogs
{
public:
    // Set by watchMessageBoxes before boxWatch is installed. Every box that is not taken, and
    // every file dialog, goes on to it.
    UserDialogs* previous = nullptr;
    // Counts the runners watching; boxWatch stays installed while this is above zero.
    int runners = 0;

    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat format = Qt::PlainText) override
    {
        // Walks up from the parent. The nearest ancestor with a DemoRunner as a direct child
        // decides, and a runner that declines the box sends it on to the previous dialogs rather
        // than to any runner further up.
        for (QObject* object = parent; object; object = object->parent()) {
            auto* runner = object->findChild<DemoRunner*>(QString(), Qt::FindDirectChildrenOnly);
            if (runner) {
                // A taken box is never shown, and its answer is its default button.
                if (runner->takeMessageBox(text))
                    return defaultButton;
                break;
            }
        }
        return previous->message(parent, icon, text, buttons, defaultButton, format);
    }

    QString fileName(QWidget* parent, bool open, const QString& caption, const QString& startPath,
                     const QString& filters, QString* selectedFilter, bool confirmReplacing) override
    {
        // File dialogs are never intercepted.
        return previous->fileName(parent, open, caption, startPath, filters, selectedFilter, confirmReplacing);
    }
};

// One instance is shared by all runners, and watchMessageBoxes counts them.
BoxWatch boxWatch;

// The text of the first element of this kind ("h1", "h2"), without its
// inner tags; empty when there is none.
QString headingOf(const QString& html, const QString& element)
{
    // The match is non-greedy and case-insensitive, so only the first element counts and it may
    // span lines: an h2 holding "Beams <b>and</b>" and "columns" on two lines gives "Beams and
    // columns" once inner tags are removed and white space is simplified.
    const QRegularExpression pattern(QStringLiteral("<%1[^>]*>(.*?)</%1>").arg(element),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(html);
    if (!match.hasMatch())
        return QString();
    return match.captured(1).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
}

// What the geometry record holds, measured on a model.
struct GeometryFigures
{
    double nodes = 0.0;
    double members = 0.0;
    double loads = 0.0;
    double supportedNodes = 0.0;
    double pinnedEnds = 0.0;
    double largestCoordinate = 0.0;
    double meanX = 0.0;
    double meanY = 0.0;
    double varianceX = 0.0;
};

GeometryFigures measure(const StructureModel& structure)
{
    GeometryFigures figures;
    const QList<NodeRef> nodes = structure.nodes();
    const QList<MemberRef> members = structure.members();
    figures.nodes = nodes.size();
    figures.members = members.size();
    figures.loads = structure.loads().size();
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0;
    for (const NodeRef& node : nodes) {
        // A node counts as supported unless Support::isDofEqualTo finds its support equal to an
        // empty Dof().
        if (!Support::isDofEqualTo(node->support(), Dof()))
            ++figures.supportedNodes;
        const Vector3 p = node->position();
        // Keeps the largest absolute value over all three coordinates of every node.
        for (int k = 0; k < 3; ++k)
            figures.largestCoordinate = std::max(figures.largestCoordinate, std::fabs(p[k]));
        sumX += p.x();
        sumY += p.y();
        sumXX += p.x() * p.x();
    }
    for (const MemberRef& member : members)
        figures.pinnedEnds += int(member->pinAtA()) + int(member->pinAtB());
    // With no nodes, the means and variance stay 0. For x values 0 and 2, meanX = 1 and varianceX
    // = 4 / 2 − 1 = 1. The clamp at 0 keeps rounding from giving a small negative variance.
    if (!nodes.isEmpty()) {
        const double n = nodes.size();
        figures.meanX = sumX / n;
        figures.meanY = sumY / n;
        // The population variance, as the scripts work it out by hand.
        figures.varianceX = std::max(0.0, sumXX / n - figures.meanX * figures.meanX);
    }
    return figures;
}

} // namespace

void DemoRunner::watchMessageBoxes(bool on)
{
    if (on) {
        // Only the first of nested calls saves the current dialogs and installs boxWatch.
        if (boxWatch.runners++ == 0) {
            boxWatch.previous = &UserDialogs::current();
            UserDialogs::install(&boxWatch);
        }
        return;
    }
    // The last runner to stop restores the saved dialogs, but only if boxWatch is still the
    // current one, so dialogs installed over it since then stay in place.
    if (--boxWatch.runners == 0 && &UserDialogs::current() == &boxWatch)
        UserDialogs::install(boxWatch.previous);
}

bool DemoRunner::takeMessageBox(const QString& text)
{
    // Outside a self-test, or once stopped, the box goes on to the previous dialogs and is shown.
    if (!isSelfTest() || stateValue == Stopped)
        return false;
    failSelfTest(text);
    return true;
}

void DemoRunner::noteHeadings(const QString& text, int mode)
{
    // Mode -1 marks a new script: its heading is the first h1, or the first h2 if there is none,
    // and the chapter starts empty.
    if (mode == -1) {
        scriptHeading = headingOf(text, QStringLiteral("h1"));
        if (scriptHeading.isEmpty())
            scriptHeading = headingOf(text, QStringLiteral("h2"));
        chapterHeading.clear();
        return;
    }
    // Otherwise a page without an h2 keeps the chapter already noted.
    const QString chapter = headingOf(text, QStringLiteral("h2"));
    if (!chapter.isEmpty())
        chapterHeading = chapter;
}

// Only the first reason counts: what follows a failure is its consequence.
void DemoRunner::failSelfTest(const QString& reason)
{
    if (!selfTestFailureText.isEmpty())
        return;
    selfTestFailureText = reason;
    setState(Failed);
    // Also cuts short a wait the step had asked for.
    stepTimerValue.start(40);
}

QString DemoRunner::selfTestFailureMessage(const QString& error) const
{
    // Box texts come plain or as HTML.
    const QString reason = selfTestFailureText.isEmpty() ? error : selfTestFailureText;
    // A missing chapter is shown as its opening. The headings are escaped, and the reason goes in
    // as HTML when Qt judges it rich text; otherwise it is escaped inside a paragraph.
    return tr("<h2>BIST Failed</h2><p>Script: %1<br>Chapter: %2</p>%3")
        .arg(scriptHeading.toHtmlEscaped(),
             chapterHeading.isEmpty() ? tr("(its opening)") : chapterHeading.toHtmlEscaped(),
             Qt::mightBeRichText(reason) ? reason : QStringLiteral("<p>%1</p>").arg(reason.toHtmlEscaped()));
}

// The geometry record holds one statistics group, then the counts; the
// records of the load cases hold results, which the edition's random load
// factor scales, so they are kept but compared with nothing.
void DemoRunner::addSelfTestRecord()
{
    // The record's name is pulled first and compared in lower case, so "Geometry" and "GEOMETRY"
    // both name the geometry record.
    const QString name = forth->pullD().toString().toLower();
    if (name == QLatin1String("geometry")) {
        QMap<QString, double> values;
        // The statistics group is pulled before the five counts, which are taken in the order
        // listed, so the script must supply them in that order.
        addValuesToBIST(&values);
        for (const char* count : {"nodeCount", "memberCount", "loadCount", "supportCount", "pinnedEndCount"})
            values.insert(QLatin1String(count), forth->pullD().toDouble());
        selfTest.insert(name, values);
        return;
    }
    QMap<QString, double> groups[3];
    for (auto& values : groups)
        addValuesToBIST(&values);
    // A record named "Case1" is stored as "case1:displacements", "case1:reactions" and
    // "case1:memberforces", in the order the groups were pulled.
    selfTest.insert(name + QLatin1String(":displacements"), groups[0]);
    selfTest.insert(name + QLatin1String(":reactions"), groups[1]);
    selfTest.insert(name + QLatin1String(":memberforces"), groups[2]);
}

void DemoRunner::compareGeometryRecord()
{
    // Does nothing without a geometry record or an open document.
    if (!selfTest.contains(QStringLiteral("geometry")) || !document)
        return;
    const QMap<QString, double> expected = selfTest.value(QStringLiteral("geometry"));
    const GeometryFigures model = measure(*document->structureModel());
    const struct
    {
        const char* key;
        const char* what;
        double measured;
        bool exact;
    } checks[] = {
        {"nodeCount", "nodes", model.nodes, true},
        {"memberCount", "members", model.members, true},
        {"loadCount", "loads", model.loads, true},
        {"supportCount", "supported nodes", model.supportedNodes, true},
        {"pinnedEndCount", "pinned member ends", model.pinnedEnds, true},
        {"maxima", "largest coordinate", model.largestCoordinate, false},
        {"mean1", "mean x", model.meanX, false},
        {"mean2", "mean y", model.meanY, false},
        {"variance", "variance of x", model.varianceX, false},
    };
    QStringList differences;
    for (const auto& check : checks) {
        // A key missing from the record reads as 0.
        const double wanted = expected.value(QLatin1String(check.key));
        // The scripts write the statistics with two or three digits.
        const double tolerance = check.exact ? 0.0 : 0.01 + 0.005 * std::fabs(wanted);
        // Counts must match exactly, while statistics may differ by 0.01 plus half a percent, so
        // an expected 12.5 allows 0.0725. A NaN measurement is caught by the explicit check, since
        // the tolerance comparison is false for NaN.
        if (std::fabs(check.measured - wanted) > tolerance || std::isnan(check.measured))
            differences << tr("%1: %2 in the model, %3 expected")
                               .arg(tr(check.what), QString::number(check.measured, 'g', 6),
                                    QString::number(wanted, 'g', 6));
    }
    // All differences are reported together as one failure, listed in the order of the checks.
    if (!differences.isEmpty())
        failSelfTest(tr("<p>The model is not the one the script describes:</p><ul><li>%1</li></ul>")
                         .arg(differences.join(QStringLiteral("</li><li>"))));
}
