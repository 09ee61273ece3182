#pragma once
// Common definitions of the banded report engine.
#include <QtGlobal>

#if defined(TALMO_REPORT_BUILD)
#define TALMO_REPORT_API Q_DECL_EXPORT
#else
#define TALMO_REPORT_API Q_DECL_IMPORT
#endif

namespace talmo::report {

// Unit of every position and size stored in a report template.
enum class Unit { Inch, Millimetre };

// Prepared pages are laid out in "dots" of 1/720 inch (a tenth of a point):
// fonts then get whole pixel sizes for any size given to a tenth of a
// point, and measurement never depends on the screen's resolution.
inline constexpr double kDotsPerInch = 720.0;

inline constexpr double dotsPerUnit(Unit u) { return u == Unit::Inch ? kDotsPerInch : kDotsPerInch / 25.4; }

// Maps the family names that layouts use ("Arial", ...) to the
// metric-compatible fonts shipped with the system. Idempotent; the engine
// calls it before every generation.
TALMO_REPORT_API void installFontSubstitutions();

} // namespace talmo::report
