#include "FileLimits.h"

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

// The longest value quoted whole: a position of three numbers at their
// longest, 74 characters, and some over.
constexpr int longestQuotedWhole = 80;
// What is quoted of a longer one.
constexpr int excerptLength = 32;

} // namespace

QString quotedForMessage(const QString& value)
{
    if (value.size() <= longestQuotedWhole)
        return QLatin1Char('"') + value + QLatin1Char('"');
    // Never half a character of two units.
    const int cut = value.at(excerptLength - 1).isHighSurrogate() ? excerptLength - 1 : excerptLength;
    // In one pass, so that a "%2" in the value stays as it is.
    return QCoreApplication::translate("FileLimits", "\"%1\u2026\" (%2 characters)")
        .arg(value.left(cut), QLocale().toString(value.size()));
}
