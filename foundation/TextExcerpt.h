#pragma once

#include <QString>

#include <vector>

// How much of a text that a file or a user gives may be shown in one place.
// Laying a text out costs by its characters, a reader takes it by its
// letters with their marks (grapheme clusters), and its height is its lines:
// each is bounded, so that a name of millions of characters, of a letter
// under a million accents or of a hundred thousand lines costs what a short
// one does, wherever it is drawn.
struct TextExcerpt
{
    int characters; // UTF-16 units
    int clusters;
    int lines;

    // A name or value on a line of its own: a label, a tile, a heading, a
    // field, a cell, a window title. A file's name, of up to 255 bytes, fits.
    static const TextExcerpt line;
    // A name shown whole in a tool tip, where it may take a few lines.
    static const TextExcerpt toolTip;
    // A text of many lines in a field of its own: a note.
    static const TextExcerpt note;
    // All of a message box's plain text: a box within half a screen.
    static const TextExcerpt message;

    // How many UTF-16 units of the text are shown: all of them when it is
    // within the bounds, else the most whole clusters that are, ending before
    // the line break that would begin a line too many, or before a cluster
    // of more than 32 units (a letter under more marks than writing has).
    // Only what the bounds can show is read, however long the text.
    int shownLength(const QString& text) const;
};

// The text as it stands among the program's own words, so that its
// direction never reaches them: unchanged when it closes every isolate it
// opens and has no right-to-left letter, Arabic digit or other direction
// control outside them; else each of its paragraphs set within first strong
// isolate … pop directional isolate (U+2068 … U+2069), the isolates that it
// leaves open closed before, and a pop of an isolate never opened left out.
// Its embeddings and overrides need no closing: the pop of the isolate they
// stand in closes them. A left-to-right mark (U+200E) stands before the
// isolate, for the layouts that take a line's direction from its first
// letter, inside an isolate or not, as Qt's text documents do. At most
// one mark for each character and three for each paragraph are added to what
// the bounds count. What is saved is never this.
QString isolated(const QString& text);
// A text made of the program's words and of texts that isolated() set apart,
// as they were written: the marks isolated() added taken out and the pops it
// left out put back, so that what a user copies from a box is what the
// program and the file wrote. A mark that the file's own text holds stays.
// The marks are known from a record of the isolates made lately of texts
// within a message's bounds, not from the characters: read it as soon as the
// text is made.
class WrittenText
{
public:
    explicit WrittenText(const QString& shown);

    // What the shown characters from `from` up to `to` (not included) were
    // written as; all of it when they are all of the text.
    QString of(int from, int to) const;

private:
    QString written;
    // Where each shown character stands in the written text, -1 for a mark added.
    std::vector<int> origin;
};

// The text whole when it is within the bounds, else its start, "…" and its
// length: "Wind on the north… (3,900,000 characters)"; what is shown of the
// text is isolated.
QString excerpt(const QString& text, const TextExcerpt& bounds = TextExcerpt::line);
// What ends the excerpt of a text that is cut: "…" and its length.
QString excerptEnd(const QString& text);
// Whether `shown` is all of the text: its excerpt, whole and uncut.
bool showsWhole(const QString& shown, const QString& text, const TextExcerpt& bounds = TextExcerpt::line);
