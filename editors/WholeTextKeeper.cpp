/*
 * An event filter on the field switches the keeper between showing an excerpt and holding the
 * whole text for editing. show() then puts into the field and its placeholder what that mode calls
 * for. The keeper remembers what it gave the field and what the field made of it, so text() can
 * tell the user's edits from its own writing.
 */
#include "WholeTextKeeper.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

WholeTextKeeper::WholeTextKeeper(QWidget* field, QLineEdit* line, QPlainTextEdit* note, const TextExcerpt& bounds)
    : QObject(field), line(line), note(note), bounds(bounds)
{
    // The keeper is the field's child, so it is destroyed with the field.
    field->installEventFilter(this);
    // A note's clicks and drops reach its viewport.
    if (note)
        note->viewport()->installEventFilter(this);
}

WholeTextKeeper::WholeTextKeeper(QLineEdit* field, const TextExcerpt& bounds)
    : WholeTextKeeper(field, field, nullptr, bounds)
{
}

WholeTextKeeper::WholeTextKeeper(QPlainTextEdit* field, const TextExcerpt& bounds)
    : WholeTextKeeper(field, nullptr, field, bounds)
{
}

WholeTextKeeper* WholeTextKeeper::of(QLineEdit* field)
{
    // Only a direct child is looked for. The first call makes a keeper with the line bounds, and
    // later calls return that keeper whatever its bounds.
    auto* keeper = field->findChild<WholeTextKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    return keeper ? keeper : new WholeTextKeeper(field, TextExcerpt::line);
}

void WholeTextKeeper::setText(const QString& text)
{
    whole = text;
    show();
}

QString WholeTextKeeper::text() const
{
    const QString inField = fieldText();
    // An excerpt still shown unchanged yields the whole text; once the user types, the field's
    // text wins.
    return inField == made ? whole : inField;
}

QString WholeTextKeeper::fieldText() const
{
    return line ? line->text() : note->toPlainText();
}

void WholeTextKeeper::show()
{
    // Example: a 40000-character text being edited leaves the field empty and shows its excerpt as
    // the placeholder.
    const bool held = whole.size() <= longestEdited;
    const QString shown = !editing ? excerpt(whole, bounds) : held ? whole : QString();
    const QString placeholder = editing && !held ? excerpt(whole, bounds) : QString();
    if (line && line->placeholderText() != placeholder)
        line->setPlaceholderText(placeholder);
    if (note && note->placeholderText() != placeholder)
        note->setPlaceholderText(placeholder);
    const QString inField = fieldText();
    // When this state is already shown and the field is untouched since, nothing is written.
    if (shown == given && inField == made)
        return;
    if (inField != shown) {
        if (line)
            line->setText(shown);
        else
            note->setPlainText(shown);
    }
    given = shown;
    // made is read back from the field rather than copied from shown, because a note field may
    // give the text back changed.
    made = fieldText();
}

void WholeTextKeeper::setEditing(bool editing)
{
    if (this->editing == editing)
        return;
    // The user's edits become the whole text before the field is refilled. An emptied field of a
    // text too long to hold still equals made, so that text survives.
    whole = text();
    this->editing = editing;
    show();
}

bool WholeTextKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // A field losing its focus as it is destroyed is no longer a line or a
    // note edit, and has nothing left to show.
    const bool alive = line ? qobject_cast<QLineEdit*>(static_cast<QObject*>(line)) != nullptr
                            : qobject_cast<QPlainTextEdit*>(static_cast<QObject*>(note)) != nullptr;
    if (!alive)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        setEditing(true);
        break;
    case QEvent::FocusOut: {
        // A menu of the field, or another window, takes the focus for a
        // while: the field is still being edited.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            setEditing(false);
        break;
    }
    default:
        break;
    }
    // The base result is returned, so the field still handles every event itself.
    return QObject::eventFilter(watched, event);
}
