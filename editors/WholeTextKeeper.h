#pragma once

#include "TextExcerpt.h"

#include <QObject>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Stands behind a field that shows a text a file or the user gave, so that
// what is cut for showing is never what is read back. Away from the user the
// field shows the text's excerpt; from the moment the user reaches into it
// (focus, a key, a click, a drop) it holds the whole text, which the field
// lays out on its own, and an edit is made on the whole text. A text too long
// to lay out again at every key stroke is not put into the field: its excerpt
// stands as the field's placeholder, what the user types replaces the text,
// and a field left empty keeps it.
class WholeTextKeeper : public QObject
{
    Q_OBJECT

public:
    // The longest text a field holds whole while it is edited: a line edit's
    // own longest.
    static const int longestEdited = 32767;

    // Owned by the field; its excerpt follows the bounds.
    WholeTextKeeper(QLineEdit* field, const TextExcerpt& bounds);
    WholeTextKeeper(QPlainTextEdit* field, const TextExcerpt& bounds);

    // The keeper of a field, made with the line bound the first time.
    static WholeTextKeeper* of(QLineEdit* field);

    // Stands for the text. The field is set only where it would show
    // something else, so that the cursor of a field being typed in stays.
    void setText(const QString& text);
    // The whole text while the field still shows what it was given, else
    // what the field holds now.
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WholeTextKeeper(QWidget* field, QLineEdit* line, QPlainTextEdit* note, const TextExcerpt& bounds);
    QString fieldText() const;
    // Gives the field the text, and the placeholder, that it shows now.
    void show();
    void setEditing(bool editing);

    QLineEdit* const line;
    QPlainTextEdit* const note;
    const TextExcerpt bounds;
    // The text the field stands for, what it was last given and what it made
    // of that (a note field gives its breaks back as line feeds).
    QString whole, given, made;
    bool editing = false;
};
