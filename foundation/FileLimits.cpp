#include "FileLimits.h"

#include "TextExcerpt.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace {

// A reader on another thread takes the limits while a test may set them:
// whole, never some old and some new.
QBasicMutex mutex;
FileLimits inForce;

FileLimits exchange(const FileLimits& limits)
{
    QMutexLocker locker(&mutex);
    const FileLimits previous = inForce;
    inForce = limits;
    return previous;
}

} // namespace

FileLimits FileLimits::current()
{
    QMutexLocker locker(&mutex);
    return inForce;
}

bool FileLimits::operator==(const FileLimits& other) const
{
    return modelTextSize == other.modelTextSize && cost == other.cost && textRun == other.textRun
           && transferTextSize == other.transferTextSize && transferRecords == other.transferRecords
           && textPerByte == other.textPerByte && costPerByte == other.costPerByte && unheldText == other.unheldText
           && unheldCost == other.unheldCost;
}

FileLimits::Scope::Scope(const FileLimits& limits) : previous(exchange(limits))
{
}

FileLimits::Scope::~Scope()
{
    exchange(previous);
}

namespace {

// A value quoted whole: a position of three numbers at their longest, 74
// characters, and some over, on one line.
const TextExcerpt quotedWhole{320, 80, 1};
// What is quoted of a longer one.
const TextExcerpt quotedPart{128, 32, 1};

} // namespace

QString quotedForMessage(const QString& value)
{
    if (quotedWhole.shownLength(value) == value.size())
        return QLatin1Char('"') + isolated(value) + QLatin1Char('"');
    // In one pass, so that a "%2" in the value stays as it is.
    return QCoreApplication::translate("FileLimits", "\"%1\u2026\" (%2 characters)")
        .arg(isolated(value.left(quotedPart.shownLength(value))), QLocale().toString(value.size()));
}
