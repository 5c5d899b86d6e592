/*
 * Edits four title lines, each as two fields around a colon, and a note whose whole text a
 * WholeTextKeeper keeps. Field text is read into a copy of the entry. mergeEntry lays the cells
 * the user changed over the entry's current lines, and handOnEdits emits the copy as a change when
 * it differs from the entry. While an entry is set, its change signal triggers the page's follow
 * emitter.
 */
#include "TitlesView.h"

#include "SingleEmitter.h"
#include "Titles.h"
#include "WholeTextKeeper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const int lineCount = 4;

} // namespace

TitlesView::TitlesView(QWidget* parent, Qt::WindowFlags flags)
    : EntryPage(parent, flags), notesEdit(new QPlainTextEdit(this)),
      noteKeeper(new WholeTextKeeper(notesEdit, TextExcerpt::note))
{
    setPageTitle(tr("Titles"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < lineCount; ++i) {
        auto* first = new QLineEdit(this);
        first->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* second = new QLineEdit(this);
        second->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(new QLabel(QString::number(i + 1), this), i, 0, Qt::AlignRight);
        grid->addWidget(first, i, 1);
        grid->addWidget(new QLabel(QStringLiteral(":"), this), i, 2, Qt::AlignLeft);
        grid->addWidget(second, i, 3);
        titleEdits.append(qMakePair(first, second));
    }
    // The field after the colon grows twice as fast as the one before it; the number and colon
    // columns keep their size.
    const int stretches[] = {0, 1, 0, 2};
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, stretches[column]);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(grid, 0);
    layout->addWidget(new QLabel(tr("Notes: (not printed)"), this), 0, Qt::AlignLeft);
    layout->addWidget(notesEdit, 1);
    setFocusProxy(titleEdits.first().first);
    repopulate();
}

void TitlesView::setTitles(const TitlesRef& titles)
{
    // The old target is disconnected before takeEntry replaces it, so the previous entry's changes
    // no longer trigger the follow emitter.
    disconnectAllSignals(followEmitter, target.data());
    takeEntry(titles);
    if (target)
        connect(target.data(), &Titles::TitlesHaveChanged, followEmitter, &SingleEmitter::trigger);
}

void TitlesView::repopulate()
{
    for (int i = 0; i < lineCount; ++i) {
        QLineEdit* const fields[] = {titleEdits[i].first, titleEdits[i].second};
        for (int column = 0; column < 2; ++column) {
            fields[column]->setEnabled(copy != nullptr);
            showText(fields[column], copy ? copy->title(i, column) : QString());
        }
    }
    noteKeeper->setText(copy ? copy->note() : QString());
}

void TitlesView::textChanged()
{
    if (!copy)
        return;
    // Empty fields past the titles' own lines add no lines.
    int lines = copy->lineCount();
    for (int i = 0; i < lineCount; ++i)
        if (!fieldText(titleEdits[i].first).isEmpty() || !fieldText(titleEdits[i].second).isEmpty())
            lines = std::max(lines, i + 1);
    for (int i = 0; i < std::min(lines, lineCount); ++i) {
        copy->setTitle(i, 0, fieldText(titleEdits[i].first));
        copy->setTitle(i, 1, fieldText(titleEdits[i].second));
    }
    // The keeper returns the whole note unless the user changed the field, so a shown excerpt
    // never replaces the note.
    copy->setNote(noteKeeper->text());
    emit copy->TitlesHaveChanged();
    emitter->trigger();
}

void TitlesView::readFields()
{
    textChanged();
}

bool TitlesView::mergeEntry()
{
    // The entry's lines, with each text the user edited on the page in its
    // place; a line past the entry's last is reached through empty ones.
    Titles result(*target, nullptr);
    for (int i = 0; i < lineCount; ++i)
        for (int column = 0; column < 2; ++column) {
            const QString mine = copy->title(i, column);
            // A cell is skipped when the user did not change it since the last agreement, or when
            // the entry already holds the same text.
            if (mine == agreed->title(i, column) || mine == result.title(i, column))
                continue;
            while (result.lineCount() < i)
                result.setTitle(result.lineCount(), 0, QString());
            result.setTitle(i, column, mine);
        }
    // The note is taken from the copy only when the user changed it; otherwise the entry's own
    // note stays.
    if (copy->note() != agreed->note())
        result.setNote(copy->note());
    // The comparison is with the copy, so it is true when the entry's own changes bring something
    // new into the copy.
    const bool changed = result != *copy;
    if (changed)
        copy->importFrom(result);
    agree();
    return changed;
}

void TitlesView::handOnEdits()
{
    // A disabled page hands on nothing.
    if (isEnabled() && *copy != *target)
        emit TitlesChanged(target, copy);
}

void TitlesView::widgetClosing(const QWidget* widget)
{
    // Closing any other widget leaves the page's edits where they are.
    if (widget == this)
        writeBack();
}
