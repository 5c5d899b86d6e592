#pragma once

#include "ReadingBudget.h"

#include <QByteArray>

#include <random>

// A model text of unknown elements, with a node holding a value where the
// cost is odd, that costs exactly `cost` to read; saved, it stays well
// within what a file may hold. The elements are "a" or "b" at random, so
// that the text compresses about as far as a model's, 21 to 1, and costs 10
// units a byte of its file: within what a file's size allows.
inline QByteArray textCosting(qint64 cost)
{
    const auto costOf = [](const QByteArray& before, const QByteArray& structure) {
        XmlTextBudget probe;
        probe.take("<Content><Document>" + before + "<Structure>" + structure + "</Structure></Document></Content>");
        return probe.cost();
    };
    const qint64 frame = costOf(QByteArray(), QByteArray());
    const qint64 other = costOf("<a/>", QByteArray()) - frame;
    const qint64 valuedNode = costOf(QByteArray(), "<Node><x/></Node>") - frame;
    // Unknown elements cost two units, so an odd cost takes the node with a value.
    qint64 left = cost - frame;
    const int valued = left % other != 0 ? 1 : 0;
    left -= valued * valuedNode;
    std::mt19937 random(109);
    QByteArray elements(int(left / other) * 4, Qt::Uninitialized);
    // Named by one of sixteen letters at random, so that the text compresses
    // no further than its cost allows (FileLimits::costFor).
    for (int at = 0; at < elements.size(); at += 4) {
        elements.replace(at, 4, "<a/>");
        elements[at + 1] = char('a' + random() % 16);
    }
    return "<Content><Document>" + elements + "<Structure>" + QByteArray("<Node><x/></Node>").repeated(valued)
           + "</Structure></Document></Content>";
}

// What a text costs to read.
inline qint64 costOf(const QByteArray& text)
{
    XmlTextBudget budget(true);
    budget.take(text);
    return budget.cost();
}
