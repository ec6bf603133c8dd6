#pragma once
// Numbers inside the application's sentences: ICU's decimal format of a
// locale, its separator and grouping, with at most so many fraction digits
// and none when they are zero ("2", "2.5", "2,5" in de_DE).

#include <string>

namespace veltrix::ui::DecimalText {

// `locale` an ICU locale name ("de_DE"); empty: ICU's default, the process's own.
std::string number(double value, int maxFractionDigits, const std::string& locale = {});

}  // namespace veltrix::ui::DecimalText
