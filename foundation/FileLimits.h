#pragma once

#include <QString>
#include <QtGlobal>

// What one model file may hold: far above any real model, far below what
// fills the machine. A file over a limit is refused while it is read, and a
// model that would pass one is not saved, so that whatever is saved opens
// again.
//
// The program always works to the values below. A test may set smaller ones
// for its own scope (FileLimits::Scope), so that what happens at a limit is
// checked on a model a hundred times smaller; whoever reads or writes a file
// takes the limits once, as it begins.
struct FileLimits
{
    // The longest native model text, so that a file or container that would
    // be longer is refused rather than filling memory.
    qint64 modelTextSize = qint64(256) << 20;
    // The most a model text may cost to read, in the reading budget's units
    // (ReadingBudget.h): about 3.5 million nodes' worth, 1.7 GB while they are
    // read, and as long to read as the largest grid that the length limit
    // lets a file hold, 738 by 738 nodes, whose 1.09 million members bring it
    // to 43 million.
    qint64 cost = 45000000;
    // The longest stretch of a model text without markup ('<' or '>'): no
    // name, note or number comes near it, so a file with a longer one holds
    // a text too large for this version, and is refused as such.
    qint64 textRun = qint64(4) << 20;
    // A transfer text builds about fifty times its size in memory, so it may
    // be far shorter than a model text; a million nodes still fit.
    qint64 transferTextSize = qint64(64) << 20;
    // The records of a transfer text, which are simpler than a model's objects.
    qint64 transferRecords = 4000000;
    // What a model text may be, and cost to read, for each byte of the
    // compressed stream it comes from that gives text (NativeContainer's
    // unpack counts them), so that no file costs more to read for its size on
    // disk than four times a grid. The grids of 300 and 738 nodes a side hold
    // 19 and 20 bytes of text and 3 units a byte, and take 1.5 to 1.9 us and
    // 125 to 131 bytes of memory a byte to open; the examples 2 to 7 bytes and
    // at most 1.3 units. Each kind of object the program writes, 100,000 to
    // 300,000 alike and told apart by their references alone, holds at most
    // (bytes of text, units, a byte): nodes 19, 3.4; supports 21, 3.4;
    // members 43, 8.1, of one section type 55, 8.8, each of its own with its
    // material 60, 7.9, each with an axis 34, 5.1, in a group 50, 8.4; point
    // loads 42, 6.1, each with an axis 32, 4.2; torque loads 43, 6.2;
    // trapezoid loads 52, 6.7, of one axis 62, 7.4; loadings 25, 5.7;
    // combinations 46, 6.5; sway cases 46, 8.2; gravity cases 69, 9.8;
    // geometry groups 37, 7.5; selected objects 15, 2.8; reports 31, 3.9. The
    // costliest, gravity cases, take 6.1 to 6.8 us and 256 bytes a byte to
    // open at 9.2 units: as a unit costs about the same time and memory
    // whatever it is spent on, 84 bytes and 12 units, four times a grid's,
    // leave the longest and the costliest a fifth more, room for the ways
    // their addresses, which are their references, fall in memory (a
    // twentieth from one run to the next). Parts that only their place tells
    // apart (a report's items, the same loadings in many combinations, stored
    // views by their slot) compress without bound: of such a text the writer
    // stores as much uncompressed as its cost asks (NativeContainer::writeFile).
    // A text that costs little for its length takes some 10 ns and a few
    // bytes a byte of it.
    qint64 textPerByte = 84;
    qint64 costPerByte = 12;
    // Up to these a text is not held to its file's size, however far it
    // compresses: a model of some ten thousand nodes, or a small one with
    // notes of a letter repeated, opens, and reading no more costs a moment.
    qint64 unheldText = qint64(8) << 20;
    qint64 unheldCost = 1000000;

    // The longest text, and the most it may cost, that a compressed stream
    // of `bytes` may hold.
    qint64 textFor(qint64 bytes) const { return qMax(unheldText, textPerByte * bytes); }
    qint64 costFor(qint64 bytes) const { return qMax(unheldCost, costPerByte * bytes); }

    // The limits in force.
    static FileLimits current();

    bool operator==(const FileLimits& other) const;
    bool operator!=(const FileLimits& other) const { return !(*this == other); }

    class Scope;
};

// For tests: the limits in force while it lives, the earlier ones again after.
class FileLimits::Scope
{
public:
    explicit Scope(const FileLimits& limits);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    FileLimits previous;
};

// A size in MB for a message: whole for every limit the program has.
inline double inMegabytes(qint64 bytes)
{
    return double(bytes) / double(1 << 20);
}

// A value read from a file, quoted for a message: whole and in quotes as a
// model writes it, or, past the longest a model writes or past a line, its
// start by the rule of TextExcerpt.h and its length, so that a forged value
// of millions of characters, marks or lines makes a message of a line; and
// isolated, so that its direction stops at the closing quote.
QString quotedForMessage(const QString& value);
