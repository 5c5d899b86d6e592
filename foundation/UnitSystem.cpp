/*
 * Converts values between SI and the units of a chosen system, and rounds and formats them, all
 * from three fixed tables of records built once on first use. Each record holds a factor (the SI
 * amount of one preferred unit), significant figures, decimal places, a unit label and a name.
 * metricEU and imperialUS start from a copy of metricUK and change only what differs.
 * setChosenSystem stores an index and signals the change; every instance method reads its record
 * through effectiveSystem, which falls back to the first system when that index is out of range.
 * The static record() clamps both the system and the conversion, so a bad index never reads past a
 * table.
 */
#include "UnitSystem.h"

#include "NumberFormat.h"

#include <array>
#include <cmath>

namespace {

// SI amounts of US customary units: a kip is 1000 pounds-force in newtons, and ksi is kips per
// square inch in pascals, about 6.895e6.
constexpr double inch = 0.0254;
constexpr double foot = 0.3048;
constexpr double pound = 0.45359237;
constexpr double kip = 4448.2216152605;
constexpr double ksi = kip / (inch * inch);

// One record per Conversion, indexed by the enum's value.
typedef std::array<UnitSystem::Record, UnitSystem::NumberOfConversions> Table;

// A unit has one factor and one precision in every record that names it, so
// that a value typed through one record reads back as typed through another:
// a kN, kN.m or kN/m to three places wherever it is typed, rounded or shown.
Table metricUK()
{
    // Value-initialised, so any Conversion without a set() call keeps a zero factor and null
    // strings.
    Table t{};
    // Arguments go factor, significant figures, decimals, units, name. A factor is SI per
    // preferred unit: kN has 1e3, so 2500 N shows as 2.5. Every record here has 0 significant
    // figures, so rounding goes by places alone. Negative decimals, as for Unitless (−6) and
    // degrees (−3), count by their absolute value and also force trimming in
    // preferredStringFromSI.
    auto set = [&t](UnitSystem::Conversion c, double f, int s, int d, const char* u, const char* n) {
        t[c] = UnitSystem::Record{f, s, d, u, n};
    };
    set(UnitSystem::Unitless, 1.0, 0, -6, "", "");
    set(UnitSystem::AxialForce, 1e3, 0, 3, "kN", "Axial force");
    set(UnitSystem::BendingMoment, 1e3, 0, 3, "kN.m", "Bending moment");
    set(UnitSystem::BendingStress, 1e6, 0, 1, "N/mm<sup>2</sup>", "Bending stress");
    set(UnitSystem::Factor, 1.0, 0, 2, "", "Factor");
    set(UnitSystem::Area, 1e-4, 0, 2, "cm<sup>2</sup>", "Area");
    set(UnitSystem::AngleDegrees, 0.017453292519943295, 0, -3, "deg", "Angle");
    set(UnitSystem::Density, 1.0, 0, 1, "kg/m<sup>3</sup>", "Density");
    set(UnitSystem::Acceleration, 1.0, 0, 3, "m/s<sup>2</sup>", "Acceleration");
    set(UnitSystem::Distance, 1e-3, 0, 2, "mm", "Distance");
    set(UnitSystem::InertiaMajor, 1e-8, 0, 1, "cm<sup>4</sup>", "Ixx");
    set(UnitSystem::InertiaMinor, 1e-8, 0, 1, "cm<sup>4</sup>", "Iyy");
    set(UnitSystem::LengthSmall, 1e-3, 0, 1, "mm", "Dimension");
    set(UnitSystem::MajorAxisName, 1.0, 0, 0, "X", "Major axis");
    set(UnitSystem::MinorAxisName, 1.0, 0, 0, "Y", "Minor axis");
    set(UnitSystem::LoadForce, 1e3, 0, 3, "kN", "Load");
    set(UnitSystem::LoadForcePerLength, 1e3, 0, 3, "kN/m", "Load");
    set(UnitSystem::LoadTorque, 1e3, 0, 3, "kN.m", "Torque");
    set(UnitSystem::Mass, 1.0, 0, 1, "kg", "Mass");
    set(UnitSystem::ReactionForce, 1e3, 0, 3, "kN", "Reaction");
    set(UnitSystem::ReactionTorque, 1e3, 0, 3, "kN.m", "Reaction moment");
    set(UnitSystem::Rotation, 1.0, 0, 5, "rad", "Rotation");
    set(UnitSystem::SectionModulusMajor, 1e-6, 0, 1, "cm<sup>3</sup>", "Zxx");
    set(UnitSystem::SectionModulusMinor, 1e-6, 0, 1, "cm<sup>3</sup>", "Zyy");
    set(UnitSystem::ThermalExpansion, 1e-6, 0, 2, "10<sup>-6</sup>/K", "CTE");
    set(UnitSystem::ShearForce, 1e3, 0, 3, "kN", "Shear force");
    set(UnitSystem::ShearModulus, 1e9, 0, 1, "kN/mm<sup>2</sup>", "G");
    set(UnitSystem::TorsionConstant, 1e-8, 0, 1, "cm<sup>4</sup>", "J");
    set(UnitSystem::UnitMass, 1.0, 0, 1, "kg/m", "Mass/length");
    set(UnitSystem::Percentage, 0.01, 0, 1, "%", "Percentage");
    set(UnitSystem::Length, 1.0, 0, 3, "m", "Length");
    set(UnitSystem::Force, 1000.0, 0, 3, "kN", "Force");
    set(UnitSystem::Torque, 1000.0, 0, 3, "kN.m", "Torque");
    set(UnitSystem::ForcePerUnitLength, 1000.0, 0, 3, "kN/m", "Force/length");
    set(UnitSystem::TorsionMoment, 1e3, 0, 3, "kN.m", "Torsion");
    set(UnitSystem::YoungsModulus, 1e9, 0, 1, "kN/mm<sup>2</sup>", "E");
    return t;
}

// Continental practice: MPa and GPa, and y and z as the section's axes.
Table metricEU()
{
    // Only labels change and the factors stay, since an MPa is an N/mm² and a GPa is a kN/mm², so
    // values read the same in both metric systems. The section's axes become Y and Z, with names
    // to match.
    Table t = metricUK();
    t[UnitSystem::BendingStress].units = "MPa";
    t[UnitSystem::ShearModulus].units = "GPa";
    t[UnitSystem::YoungsModulus].units = "GPa";
    t[UnitSystem::MajorAxisName].units = "Y";
    t[UnitSystem::MinorAxisName].units = "Z";
    t[UnitSystem::InertiaMajor].nomenclature = "Iyy";
    t[UnitSystem::InertiaMinor].nomenclature = "Izz";
    t[UnitSystem::SectionModulusMajor].nomenclature = "Wyy";
    t[UnitSystem::SectionModulusMinor].nomenclature = "Wzz";
    t[UnitSystem::TorsionConstant].nomenclature = "It";
    return t;
}

Table imperialUS()
{
    // Starting from the UK table keeps its significant figures and names. It also keeps the
    // records not set below: unitless, factor, angle, rotation, percentage, and the axis labels X
    // and Y.
    Table t = metricUK();
    // The thermal factor of 1.8e-6 turns 12e-6 per kelvin into about 6.67 ×10⁻⁶ per °F, since a
    // Fahrenheit degree is 1/1.8 of a kelvin. Length is in inches to one place, so 3 m shows as
    // 118.1 in.
    auto set = [&t](UnitSystem::Conversion c, double f, int d, const char* u) {
        t[c].factor = f;
        t[c].decimals = d;
        t[c].units = u;
    };
    set(UnitSystem::AxialForce, kip, 3, "kip");
    set(UnitSystem::BendingMoment, kip * foot, 3, "kip-ft");
    set(UnitSystem::BendingStress, ksi, 2, "kip/in<sup>2</sup>");
    set(UnitSystem::Area, inch * inch, 3, "in<sup>2</sup>");
    set(UnitSystem::Density, pound / (foot * foot * foot), 2, "lb/ft<sup>3</sup>");
    set(UnitSystem::Acceleration, foot, 3, "ft/s<sup>2</sup>");
    set(UnitSystem::Distance, inch, 3, "in");
    set(UnitSystem::InertiaMajor, inch * inch * inch * inch, 2, "in<sup>4</sup>");
    set(UnitSystem::InertiaMinor, inch * inch * inch * inch, 2, "in<sup>4</sup>");
    set(UnitSystem::LengthSmall, inch, 2, "in");
    set(UnitSystem::LoadForce, kip, 3, "kip");
    set(UnitSystem::LoadForcePerLength, kip / foot, 3, "kip/ft");
    set(UnitSystem::LoadTorque, kip * foot, 3, "kip-ft");
    set(UnitSystem::Mass, pound, 1, "lb");
    set(UnitSystem::ReactionForce, kip, 3, "kip");
    set(UnitSystem::ReactionTorque, kip * foot, 3, "kip-ft");
    set(UnitSystem::SectionModulusMajor, inch * inch * inch, 2, "in<sup>3</sup>");
    set(UnitSystem::SectionModulusMinor, inch * inch * inch, 2, "in<sup>3</sup>");
    set(UnitSystem::ThermalExpansion, 1.8e-6, 2, "10<sup>-6</sup>/\u00b0F");
    set(UnitSystem::ShearForce, kip, 3, "kip");
    set(UnitSystem::ShearModulus, ksi, 0, "kip/in<sup>2</sup>");
    set(UnitSystem::TorsionConstant, inch * inch * inch * inch, 2, "in<sup>4</sup>");
    set(UnitSystem::UnitMass, pound / foot, 2, "lb/ft");
    set(UnitSystem::Length, inch, 1, "in");
    set(UnitSystem::Force, kip, 3, "kip");
    set(UnitSystem::Torque, kip * foot, 3, "kip-ft");
    set(UnitSystem::ForcePerUnitLength, kip / foot, 3, "kip/ft");
    set(UnitSystem::TorsionMoment, kip * foot, 3, "kip-ft");
    set(UnitSystem::YoungsModulus, ksi, 0, "kip/in<sup>2</sup>");
    return t;
}

const std::array<Table, UnitSystem::NumberOfSystems>& tables()
{
    // A function-local static, built on the first call and shared by every UnitSystem. Its
    // positions match availableSystems(), which setChosenSystem(name) relies on: 0 is UK, 1 is EU
    // and 2 is US.
    static const std::array<Table, UnitSystem::NumberOfSystems> all{metricUK(), metricEU(), imperialUS()};
    return all;
}

bool isValidConversion(int conversion)
{
    return conversion >= 0 && conversion < UnitSystem::NumberOfConversions;
}

} // namespace

UnitSystem::UnitSystem(QObject* parent) : QObject(parent) {}

QStringList UnitSystem::availableSystems()
{
    return {QStringLiteral("Metric (UK)"), QStringLiteral("Metric (EU)"), QStringLiteral("Imperial (US)")};
}

QStringList UnitSystem::availableSystemsShort()
{
    return {QStringLiteral("UK"), QStringLiteral("EU"), QStringLiteral("US")};
}

void UnitSystem::setChosenSystem(const QString& name)
{
    // An unknown name gives indexOf −1, which is raised to 0 and so selects Metric (UK).
    setChosenSystem(qMax(0, availableSystems().indexOf(name)));
}

void UnitSystem::setChosenSystem(int index)
{
    // Any int is stored, and the signal is emitted on every call, even when the index is
    // unchanged. effectiveSystem() bounds the index when it is read.
    chosenIndex = index;
    emit UnitSystemChanged(index);
}

int UnitSystem::effectiveSystem() const
{
    // An out-of-range stored index, such as −1 or 5, reads as system 0.
    return chosenIndex >= 0 && chosenIndex < NumberOfSystems ? chosenIndex : 0;
}

const UnitSystem::Record& UnitSystem::record(int system, Conversion conversion)
{
    // An out-of-range system falls back to system 0 and an invalid conversion to Unitless, whose
    // factor of 1 leaves a value as it is.
    if (system < 0 || system >= NumberOfSystems)
        system = 0;
    if (!isValidConversion(conversion))
        conversion = Unitless;
    return tables()[system][conversion];
}

const UnitSystem::Record& UnitSystem::record(Conversion conversion) const
{
    return record(effectiveSystem(), conversion);
}

double UnitSystem::convertSIToPreferred(double value, Conversion conversion) const
{
    // Divides by the SI size of one preferred unit: 2500 N as AxialForce in the US system is 2500
    // / 4448.22 ≈ 0.562 kip.
    return value / record(conversion).factor;
}

double UnitSystem::convertPreferredToSI(double value, Conversion conversion) const
{
    // The inverse of convertSIToPreferred: 1.5 kN.m taken back to SI is 1500 N.m.
    return value * record(conversion).factor;
}

double UnitSystem::minimumPreferredValue(Conversion conversion) const
{
    // The smallest step the places allow: 3 places give 0.001, and degrees, at −3, also give
    // 0.001.
    return std::pow(10.0, -std::abs(record(conversion).decimals));
}

double UnitSystem::roundPreferred(double value, Conversion conversion) const
{
    const Record& r = record(conversion);
    // Rounds to places, then to significant figures when a record sets any; no record here does.
    if (std::abs(r.decimals) < 16)
        value = roundToDecimalPlaces(value, std::abs(r.decimals));
    if (r.significantFigures > 0)
        value = roundToSignificantFigures(value, r.significantFigures);
    return value;
}

double UnitSystem::roundSIAsPreferred(double value, Conversion conversion) const
{
    return roundSIAsPreferredWithSigFigs(value, conversion, record(conversion).significantFigures);
}

double UnitSystem::roundSIAsPreferredWithSigFigs(double value, Conversion conversion, int figures) const
{
    const Record& r = record(conversion);
    // Worked through: 1234.5678 N as AxialForce in metric UK is 1.2345678 kN, which rounds to
    // 1.235 and returns as 1235 N.
    double v = convertSIToPreferred(value, conversion);
    const bool toPlaces = std::abs(r.decimals) < 16;
    // A value beyond the step of its places stays as it is: taken to the
    // preferred unit and back it could only lose its last bits, or overflow.
    if (toPlaces && figures <= 0 && isBeyondStep(v, std::pow(10.0, std::abs(r.decimals))))
        return value;
    if (toPlaces)
        v = roundToDecimalPlaces(v, std::abs(r.decimals));
    if (figures > 0)
        v = roundToSignificantFigures(v, figures);
    const double rounded = convertPreferredToSI(v, conversion);
    // When the way back overflows to infinity but the input was finite, the input is returned
    // unchanged.
    return std::isfinite(rounded) || !std::isfinite(value) ? rounded : value;
}

QString UnitSystem::preferredStringFromSI(double value, Conversion conversion, bool trim) const
{
    const Record& r = record(conversion);
    // The same division as convertSIToPreferred, on a record read only once.
    const double preferred = value / r.factor;
    // Past a double's range, or formed from such a value (a sum of
    // infinities of both signs), there is no number to show.
    if (!std::isfinite(preferred))
        return tr("too large");
    // The trim flag is forced on for records with negative decimals, so an angle is always trimmed
    // and a force only on request.
    return naturalDoubleToString(preferred, r.significantFigures, std::abs(r.decimals), trim || r.decimals < 0);
}

QString UnitSystem::preferredUnits(Conversion conversion) const
{
    // Labels are narrow UTF-8 literals, several with markup such as cm<sup>2</sup>, so they show
    // as intended only where rich text is rendered.
    return QString::fromUtf8(record(conversion).units);
}

QString UnitSystem::preferredNomenclature(Conversion conversion) const
{
    // The same conversion may be named differently by system: InertiaMajor is Ixx in metric UK but
    // Iyy in metric EU.
    return QString::fromUtf8(record(conversion).nomenclature);
}
