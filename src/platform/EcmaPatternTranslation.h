#pragma once

#include <QString>

// Rewrites an ECMAScript pattern where PCRE2's meaning differs and no option settles it: \s and \S
// become ECMAScript's white space and line terminators (no-break space, U+2028 and the other Unicode
// spaces included), and "." outside classes excludes U+2028 and U+2029 as well as CR and LF.
// Everything else is passed through unchanged.
QString translateEcmaPattern(const QString& pattern);
