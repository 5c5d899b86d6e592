#pragma once

#include "ModelRefs.h"

#include <QString>

#include <cmath>
#include <exception>

// A fault in the model that stops an analysis pass: the text shown to the user
// as the analysis status and the model object it concerns (null when the fault
// concerns the model as a whole). Thrown by value, caught by reference.
class ExceptionAnalysisFault : public std::exception
{
public:
    explicit ExceptionAnalysisFault(const QString& message, const VaroObjectRef& object = VaroObjectRef())
        : message(message), object(object)
    {
    }

    QString message;
    VaroObjectRef object;
};

// A value past the largest a double holds, named where it arises, as what
// passes it ("Member stiffness", "Load") and the object that has it.
inline ExceptionAnalysisFault pastRangeFault(const QString& what, const VaroObjectRef& object = VaroObjectRef())
{
    return ExceptionAnalysisFault(what + QStringLiteral(" passes the largest number this program can hold"), object);
}

// None of the n values infinite or not a number.
inline bool allFinite(const double* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// An object that a constructor needs is missing after its creation.
class ExceptionCannotAllocate : public std::exception
{
};
