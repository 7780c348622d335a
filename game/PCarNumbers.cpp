/*
 * Compares a magnitude with its limit and, on refusal, puts together one error line from the
 * element's own text and document.
 */
#include "game/PCarNumbers.h"

#include "core/PErrorLog.h"

#include <tinyxml.h>

#include <cmath>
#include <string>

bool CarNumberWithin(const TiXmlElement& element, const char* attribute, double value,
                     double limit)
{
    // Not a number fails the comparison too.
    if (std::fabs(value) <= limit)
        return true;
    const TiXmlDocument* document = element.GetDocument();
    // An element outside a document, or a document without a name, gives an empty file name rather
    // than a null.
    const char* file = document && document->Value() ? document->Value() : "";
    const char* text = element.Attribute(attribute);
    GetErrorLog()->Write(0, "Refused the number \"" + std::string(text ? text : "") + "\" of \"" +
                                attribute + "\" in <" + element.Value() +
                                "> of the car description \"" + file + "\"");
    return false;
}
