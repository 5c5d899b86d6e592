/*
 * Converts model values to and from XML element text: numbers, whole numbers, flags, vectors,
 * colours and free text. A reading helper that meets text it cannot parse raises an error on the
 * QXmlStreamReader, keeping the first one, and returns zero or the caller's fallback. Element
 * names are matched with ASCII-only case folding, and readChildren hands each child's lowercased
 * name to a handler that either consumes it or lets it be skipped. Text that XML cannot carry is
 * written with an "escaped" attribute and backslash escapes, which elementText undoes. The XmlForm
 * sizes bound the text each value kind can take, and objectKinds pairs each element form with a
 * factory that makeObjectForElement uses.
 */
#include "ModelXml.h"

#include "Combination.h"
#include "FileLimits.h"
#include "GeometryGroup.h"
#include "GravityCase.h"
#include "LoadAxis.h"
#include "Loading.h"
#include "Member.h"
#include "MemberAxis.h"
#include "Node.h"
#include "NumberFormat.h"
#include "PointLoad.h"
#include "Report.h"
#include "SectionType.h"
#include "Support.h"
#include "SwayCase.h"
#include "TorqueLoad.h"
#include "TrapezoidLoad.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace XmlForm {

// The most characters the text of each value kind can take; Vector is three numbers and two
// commas, 3 × 24 + 2 = 74.
int longest(Value value)
{
    switch (value) {
    case Value::None:
    case Value::Text:
        return 0;
    case Value::Number:
    case Value::Factor:
        return 24; // "-2.2250738585072014e-308"
    case Value::Vector:
        return 3 * 24 + 2;
    case Value::Whole:
        return 11; // "-2147483648"
    case Value::Flag:
        return 5;
    case Value::Colour:
        return 9;
    case Value::Reference:
        return 20; // the digits of a 64-bit address
    case Value::ViewNumber:
        return 22; // "-1.23456789012345e-308"
    case Value::ViewVector:
        return 3 * 22 + 2;
    case Value::Scale:
        return 13; // "-2.22507e-308"
    case Value::Places:
        return 314; // the largest double's 309 digits, a sign and three places
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

// The fewest characters each kind can take; the default, one digit, covers Number, Factor, Whole,
// Scale and ViewNumber. Flag's 4 and 5 are "true" and "false" as boolText writes them, and
// Colour's 9 is the "#AARRGGBB" form colourText writes.
int shortest(Value value)
{
    switch (value) {
    case Value::None:
    case Value::Text:
        return 0;
    case Value::Vector:
    case Value::ViewVector:
        return 5; // "0,0,0"
    case Value::Flag:
        return 4;
    case Value::Colour:
        return 9;
    case Value::Reference:
        return 5; // no address is shorter
    case Value::Places:
        return 5; // "0.000"
    default:
        return 1;
    }
}

} // namespace XmlForm

namespace ModelXml {

using namespace XmlForm;

// Describes what writeText writes: a text value with an optional "escaped" flag.
const Element textForm = valued(nullptr, Value::Text, {attribute("escaped", Value::Flag)});

Field text(const char* name, quint8 flags)
{
    return child(textForm, flags, name);
}

const Element namesForm = element("Names", {text("Name", Repeated)});

QString numberText(double value)
{
    // 17 significant digits are enough for any double to read back to the same value.
    return finiteNumberText(value, 'g', 17);
}

namespace {

bool refuse(QXmlStreamReader& reader, const QString& text, const char* what)
{
    // Only the first error is kept, so the message names the first bad text. Returning false lets
    // callers refuse and return in one expression.
    if (!reader.hasError())
        reader.raiseError(QStringLiteral("%1 is not %2").arg(quotedForMessage(text), QLatin1String(what)));
    return false;
}

// Whether `t` is a decimal number as toDouble reads one (a sign, digits
// with a point, an exponent) below 1e-323, twice the least double above
// zero: where toDouble refuses such a number, the nearest double is zero.
// Read where it stands, however long.
bool isBelowTheLeastDouble(const QStringRef& t)
{
    // Example: "0.00012e-320" steps power down to -4 at the digit 1, so power + exponent = -324
    // and the value, 1.2e-324, counts. "1e-323" gives -323 and does not.
    const int n = t.size();
    int at = 0;
    const auto digit = [&t, n](int i) { return i < n && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); };
    if (at < n && (t.at(at) == QLatin1Char('+') || t.at(at) == QLatin1Char('-')))
        ++at;
    // The power of ten of the first digit other than 0.
    qint64 power = 0;
    bool nonZero = false;
    bool digits = false;
    for (; digit(at); ++at) {
        digits = true;
        if (nonZero)
            ++power;
        nonZero = nonZero || t.at(at) != QLatin1Char('0');
    }
    if (at < n && t.at(at) == QLatin1Char('.')) {
        for (++at; digit(at); ++at) {
            digits = true;
            if (!nonZero) {
                --power;
                nonZero = t.at(at) != QLatin1Char('0');
            }
        }
    }
    if (!digits || !nonZero)
        return false;
    qint64 exponent = 0;
    if (at < n && (t.at(at) == QLatin1Char('e') || t.at(at) == QLatin1Char('E'))) {
        ++at;
        const bool negative = at < n && t.at(at) == QLatin1Char('-');
        if (at < n && (negative || t.at(at) == QLatin1Char('+')))
            ++at;
        if (!digit(at))
            return false;
        // Held far past any power a double reaches, however many digits follow.
        for (; digit(at); ++at)
            exponent = qMin<qint64>(exponent * 10 + (t.at(at).unicode() - '0'), qint64(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    // Trailing characters leave at short of n, so the text is not a number and the caller refuses
    // it.
    return at == n && power + exponent <= -324;
}

// Read through a reference, so that the parts of a vector need no copies.
double numberFromPart(QXmlStreamReader& reader, const QStringRef& text)
{
    const QStringRef t = text.trimmed();
    // toDouble refuses empty text, what overflows and what rounds to zero,
    // but takes "nan" and "inf" as numbers.
    bool ok = false;
    const double value = t.toDouble(&ok);
    // What overflows comes back infinite, and is a number all the same.
    if (!ok && std::isinf(value)) {
        if (!reader.hasError())
            reader.raiseError(QStringLiteral("%1 is too large a number").arg(quotedForMessage(t.toString())));
        return 0.0;
    }
    // A number too small for a double is one all the same: the double that
    // holds it is zero, of either sign, and the model's zero has none.
    if (!ok && isBelowTheLeastDouble(t))
        return 0.0;
    if (!ok)
        return refuse(reader, t.toString(), "a number"), 0.0;
    return std::isfinite(value) ? value : (refuse(reader, t.toString(), "a finite number"), 0.0);
}

} // namespace

double numberFrom(QXmlStreamReader& reader, const QString& text)
{
    return numberFromPart(reader, QStringRef(&text));
}

int integerFrom(QXmlStreamReader& reader, const QString& text, int fallback)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.toInt(&ok);
    // Refused text returns the caller's fallback rather than the 0 toInt gives.
    return ok ? value : (refuse(reader, t, "a whole number"), fallback);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool boolFrom(QXmlStreamReader& reader, const QString& text, bool fallback)
{
    // Takes "true" or "false" in any case, and "1" or "0"; boolText always writes the lowercase
    // words.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    refuse(reader, t, "true or false");
    return fallback;
}

QString vectorText(const Vector3& vector)
{
    return numberText(vector.x()) + QLatin1Char(',') + numberText(vector.y()) + QLatin1Char(',')
        + numberText(vector.z());
}

Vector3 vectorFrom(QXmlStreamReader& reader, const QString& text)
{
    const int first = text.indexOf(QLatin1Char(','));
    const int second = first < 0 ? -1 : text.indexOf(QLatin1Char(','), first + 1);
    // Exactly two commas are needed. "1,2" finds no second comma and "1,2,3,4" a third, and both
    // return the default Vector3. Each part is parsed in place, and only the first bad part's
    // error is kept.
    if (second < 0 || text.indexOf(QLatin1Char(','), second + 1) >= 0) {
        refuse(reader, text.trimmed(), "three numbers");
        return Vector3();
    }
    return Vector3(numberFromPart(reader, text.leftRef(first)),
                   numberFromPart(reader, text.midRef(first + 1, second - first - 1)),
                   numberFromPart(reader, text.midRef(second + 1)));
}

QString colourText(const QColor& colour)
{
    return colour.name(QColor::HexArgb);
}

QColor colourFrom(QXmlStreamReader& reader, const QString& text, const QColor& fallback)
{
    const QString t = text.trimmed();
    // Empty text keeps the fallback without raising an error.
    if (t.isEmpty())
        return fallback;
    const QColor colour(t);
    return colour.isValid() ? colour : (refuse(reader, t, "a colour"), fallback);
}

QString elementName(const QXmlStreamReader& reader)
{
    // Only A–Z are lowered, so matching does not depend on the locale, unlike QString::toLower.
    QString name = reader.name().toString();
    for (QChar& c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return name;
}

bool isName(const QStringRef& actual, const char* name)
{
    // Example: "NodeA" matches "nodea", but "Node" does not, since name still has a character left
    // when actual runs out.
    const auto small = [](ushort c) { return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c; };
    int i = 0;
    for (; name[i]; ++i)
        if (i == actual.size() || small(actual.at(i).unicode()) != small(uchar(name[i])))
            return false;
    return i == actual.size();
}

bool isElement(const QXmlStreamReader& reader, const char* name)
{
    return isName(reader.name(), name);
}

namespace {

const QString escapedAttribute = QStringLiteral("escaped");

bool xmlCanCarry(const QString& text, int i)
{
    const ushort c = text.at(i).unicode();
    // Carriage return is not carried as it stands, since XML readers turn line ends into newlines;
    // the other control characters are not XML characters at all.
    if (c < 0x20)
        return c == '\t' || c == '\n';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    // A surrogate is carried only as part of a pair; a lone half is not a character XML can hold.
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

} // namespace

void writeText(QXmlStreamWriter& writer, const QString& element, const QString& text)
{
    bool plain = true;
    for (int i = 0; plain && i < text.size(); ++i)
        plain = xmlCanCarry(text, i);
    if (plain) {
        writer.writeTextElement(element, text);
        return;
    }
    QString escaped;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (xmlCanCarry(text, i))
            escaped += text.at(i);
        else
            escaped += QStringLiteral("\\u%1").arg(text.at(i).unicode(), 4, 16, QLatin1Char('0'));
    }
    writer.writeStartElement(element);
    writer.writeAttribute(escapedAttribute, boolText(true));
    writer.writeCharacters(escaped);
    writer.writeEndElement();
}

void writeNames(QXmlStreamWriter& writer, const QStringList& names)
{
    writer.writeStartElement(QStringLiteral("Names"));
    for (const QString& name : names)
        writeText(writer, QStringLiteral("Name"), name);
    writer.writeEndElement();
}

QStringList readNames(QXmlStreamReader& reader)
{
    QStringList names;
    // Reads up to the end of Names, skipping any child that is not a Name.
    while (reader.readNextStartElement()) {
        if (isElement(reader, "Name"))
            names.append(elementText(reader));
        else
            reader.skipCurrentElement();
    }
    return names;
}

void writeNumber(QXmlStreamWriter& writer, const QString& element, double value)
{
    writer.writeTextElement(element, numberText(value));
}

void writeReference(QXmlStreamWriter& writer, const QString& element, const VaroObject* object)
{
    if (object)
        writer.writeTextElement(element, object->xmlId());
}

QString elementText(QXmlStreamReader& reader)
{
    // A Name that is not escaped comes back as it stands; only "true" marks escaped text.
    const bool escaped = reader.attributes().value(escapedAttribute) == QLatin1String("true");
    const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
    if (!escaped)
        return text;
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\')) {
            plain += text.at(i);
        } else if (text.midRef(i + 1, 1) == QLatin1String("\\")) {
            plain += QLatin1Char('\\');
            ++i;
        } else {
            bool ok = text.midRef(i + 1, 1) == QLatin1String("u");
            const ushort code = ok ? text.midRef(i + 2, 4).toUShort(&ok, 16) : 0;
            if (!ok || text.midRef(i + 2, 4).size() != 4) {
                refuse(reader, text, "escaped text");
                return QString();
            }
            plain += QChar(code);
            // Together with the loop's ++i, this passes the u and its four digits.
            i += 5;
        }
    }
    return plain;
}

void readChildren(QXmlStreamReader& reader, const std::function<bool(const QString& name)>& handle)
{
    // The handler must read its element to the end when it returns true; otherwise that child's
    // end element would end the loop early. Unknown children are skipped whole, subtree included.
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            return;
        if (token == QXmlStreamReader::StartElement && !handle(elementName(reader)))
            reader.skipCurrentElement();
    }
}

} // namespace ModelXml

namespace {

template <class T>
ModelXml::ObjectKind kind()
{
    return {&T::xmlForm, [] { return static_cast<VaroObject*>(new T); }};
}

} // namespace

const std::vector<ModelXml::ObjectKind>& ModelXml::objectKinds()
{
    // Built once, on the first call.
    static const std::vector<ObjectKind> kinds = {
        kind<GeometryGroup>(), kind<Loading>(),      kind<GravityCase>(), kind<SwayCase>(),
        kind<Combination>(),   kind<Node>(),         kind<Member>(),      kind<PointLoad>(),
        kind<TorqueLoad>(),    kind<TrapezoidLoad>(), kind<Support>(),     kind<SectionType>(),
        kind<LoadAxis>(),      kind<MemberAxis>(),   kind<Report>(),
    };
    return kinds;
}

VaroObjectRef makeObjectForElement(const QString& elementName)
{
    // The first kind whose form name matches, ignoring case, makes the object; an unknown name
    // gives a null reference.
    for (const ModelXml::ObjectKind& kind : ModelXml::objectKinds())
        if (ModelXml::isName(QStringRef(&elementName), kind.form->name))
            return VaroObject::share(kind.make());
    return VaroObjectRef();
}
