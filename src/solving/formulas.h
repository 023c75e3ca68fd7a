// The four compound-interest formulas (one compounding a year, rate in percent)
// and, for each, the inputs for which it has no value.
#pragma once

// Future value of `present` after `years` at `interest` percent a year.
float tomorrow(float present, float interest, float years);

// Present value of `future`, due in `years`, at `interest` percent a year.
float today(float future, float interest, float years);

// Yearly rate in percent that turns `present` into `future` in `years`.
float percent_interest(float present, float future, float years);

// Years it takes `present` to grow into `future` at `interest` percent a year.
float number(float present, float interest, float future);

// The formulas check nothing. Each predicate below is true where its formula
// is undefined for these inputs (a division by zero, zero to a negative power,
// a root or logarithm of a negative number): there its result, however
// plausible it looks, is no answer.
bool tomorrow_undefined(float present, float interest, float years);
bool today_undefined(float future, float interest, float years);
bool percent_interest_undefined(float present, float future, float years);
bool number_undefined(float present, float interest, float future);
