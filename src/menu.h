// The main menu and the loop that runs the chosen calculation.
#pragma once

// Shows the main menu, reads the solve-for key ('f', 'p', 'i' or 'n') and runs
// that calculation for as long as its follow-up menu asks to repeat it. Never
// returns: the program ends from the follow-up menu or at the end of input.
[[noreturn]] void menu();
