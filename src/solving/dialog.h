// One calculation from its heading to the follow-up menu, for each of the
// four quantities, with the report and the follow-up menu they share.
#pragma once

// Each solver asks for the three other quantities, reports the answer, waits
// for a key, and returns what the follow-up menu gave: 1 to run the same
// calculation again, 0 for the main menu. The program may end inside.
int parent_future(char in_char);
int parent_present(char in_char);
int parent_interest(char in_char);
int parent_years(char in_char);

// The report of one calculation, laid out by `in_char` ('f', 'p', 'i', 'n';
// any other letter prints no title and no values), then the continue prompt
// and the echo of the key pressed there. An answer for which its formula is
// undefined, or that is not a number, is reported as "undefined".
void print_ans(float answer, float present, float interest, float years, float future, char in_char);

// The follow-up menu: 'a' gives 1, 'b' gives 0, 'c' ends the program with
// status 1, and any other key gives `in` back.
int again(int in);
