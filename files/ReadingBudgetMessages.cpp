#include "ReadingBudget.h"

#include <QCoreApplication>

QString ReadingBudget::tooLargeToOpen(const QString& why)
{
    return QCoreApplication::translate("XmlTextBudget", "The model is too large to open: %1.").arg(why);
}

QString ReadingBudget::refusedToOpen(const QString& why, bool tooLarge)
{
    return tooLarge ? tooLargeToOpen(why)
                    : QCoreApplication::translate("XmlTextBudget", "The text cannot be read: %1.").arg(why);
}

QString XmlTextBudget::refusalToOpen() const
{
    // Past what its file allows, or by parts that no model has, a text costs
    // more to read than any model would: it is no model too large.
    if (exceeded == Limit::FileCost || (exceeded == Limit::SavedSize && saved - unwritten <= limits.modelTextSize))
        return ReadingBudget::tooCostlyToRead(describeExcess());
    return ReadingBudget::refusedToOpen(describeExcess(), isTooLarge());
}

QString ReadingBudget::tooCostlyToRead(const QString& why)
{
    return QCoreApplication::translate("XmlTextBudget", "The model is too costly to read: %1.").arg(why);
}

namespace {

// A compressed stream's size for a message: in KB, rounded up.
qint64 kilobytesAbove(qint64 bytes)
{
    return (bytes + 1023) / 1024;
}

} // namespace

QString ReadingBudget::textPastItsFile(qint64 bytes)
{
    return QCoreApplication::translate("XmlTextBudget",
                                       "its text is more than %L1 times as long as its %L2 KB of compressed data")
        .arg(FileLimits::current().textPerByte)
        .arg(kilobytesAbove(bytes));
}

QString ReadingBudget::costPastItsFile(qint64 bytes)
{
    return QCoreApplication::translate("XmlTextBudget",
                                       "its parts take longer to read than %L1 nodes for each KB of its %L2 KB of "
                                       "compressed data")
        .arg(FileLimits::current().costPerByte * 1024 / ReadingBudget::nodeCost)
        .arg(kilobytesAbove(bytes));
}

QString ReadingBudget::savedTextTooLong()
{
    return QCoreApplication::translate("XmlTextBudget",
                                       "written out, its text would pass the %L1 MB that a model file may hold")
        .arg(inMegabytes(FileLimits::current().modelTextSize));
}

QString XmlTextBudget::describeExcess() const
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("XmlTextBudget", text); };
    switch (exceeded) {
    case Limit::None:
        return QString();
    case Limit::Cost:
        break;
    case Limit::TextRun:
        return tr("it holds a text of more than %L1 MB without a break").arg(inMegabytes(limits.textRun));
    case Limit::Depth:
        return tr("its parts nest more than %L1 deep").arg(ReadingBudget::maximumDepth);
    case Limit::DocumentType:
        return tr("it declares a document type, which no model file has");
    case Limit::Attributes:
        return tr("an element has more than %L1 attributes, which no model file has")
            .arg(ReadingBudget::maximumAttributes);
    case Limit::SavedSize:
        // Elements or comments that the writer drops cannot make the text it writes too long.
        if (saved - unwritten <= limits.modelTextSize)
            return tr("it holds more parts that no model has than a model file may hold");
        return ReadingBudget::savedTextTooLong();
    case Limit::Name:
        return tr("it holds a name of more than %L1 characters, which no model file has")
            .arg(ReadingBudget::longestName);
    case Limit::FileCost:
        return ReadingBudget::costPastItsFile(fileBytes);
    case Limit::Encoding:
        return tr("its text is not UTF-8");
    }
    // Read only up to the limit, the counts say nothing of the whole.
    if (!countPastTheCostLimit)
        return tr("its objects are more than a model file may hold");
    size_t heaviest = 0;
    for (size_t kind = 1; kind < costs.size(); ++kind)
        if (costs[kind] > costs[heaviest])
            heaviest = kind;
    const qint64 count = counts[heaviest];
    const qint64 rest = total - costs[heaviest];
    const BudgetLayout::Kind& name = layout.kinds[heaviest];
    // The number of objects of the kind that fit beside the rest, each
    // weighing what the model's own weigh on average; a model text is too
    // short for the product to overflow.
    const qint64 fitting =
        count > 0 && rest < limits.cost ? (limits.cost - rest) * count / costs[heaviest] : 0;
    if (count == 1)
        return tr("its %1 alone is more than a model file may hold").arg(QLatin1String(name.one));
    if (fitting == 0)
        return tr("its %1 are more than a model file may hold").arg(QLatin1String(name.several));
    return tr("it has %L1 %2, more than the %L3 that a model file may hold beside its other objects")
        .arg(count)
        .arg(QLatin1String(name.several))
        .arg(fitting);
}
