// Days between dates held as the number YYYYMMDD. Month and day are not validated, and a number
// that does not read as a date at all makes the count 0.
#pragma once

namespace kiv::finlib {

// Calendar days. A day past the end of its month counts into the next one.
double Days_Actual(double end, double start);

// Months of 30 days: a 31st is the 30th, and the end of February gets no adjustment.
double Days_30_360(double start, double end);

}  // namespace kiv::finlib
