#pragma once

class TiXmlElement;

// Largest magnitudes a car description may give. Past them, or not finite, a number flings
// the car out of the world, overflows a 32-bit float or reaches a conversion with no defined
// result; the cars' own values lie far inside.
constexpr double kCarLengthLimit = 100.0; // metres: wheel placement, sensor, radii and width
constexpr double kCarFactorLimit = 10.0;  // slide and inertia factors
constexpr double kCarValueLimit = 1e5;    // forces, speeds, camera and script values

// Whether a number the element's attribute gave is finite and within the limit. One that is
// not is reported to the error log, naming the description's file and the attribute.
bool CarNumberWithin(const TiXmlElement& element, const char* attribute, double value,
                     double limit);
