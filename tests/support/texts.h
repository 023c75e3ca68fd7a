// The program's texts, as its users see them, for the C++ tests and fuzz
// targets (the Python harnesses have theirs in transcripts.py); "#" stands
// where a value is written.
#pragma once

#include <string_view>

namespace console::testing::texts {

inline constexpr std::string_view menu[] = {
    "Please select one of the following functions to solve for.\n\n\n",
    "Press (F) for Future value.\n\n",
    "Press (P) for Present value.\n\n",
    "Press (I) for Percent interest.\n\n",
    "Press (N) for Number of years.\n\n",
};

// One calculation's texts, for the letter that chooses it.
struct dialog {
    char letter;
    std::string_view heading;
    std::string_view prompts[3];
    std::string_view title;
    std::string_view lines[4];
};

inline constexpr dialog dialogs[] = {
    { 'f', "SOLVING FOR FUTURE VALUE\n\n\n",
        { "Enter your present value\n", "Enter the amount of interest to figure the future value\n",
            "Enter the amount of years\n" },
        "Solution for Future Value\n\n",
        { "Your present value is #\n\n", "The amount of interest is #\n\n", "The amount of years is #\n\n",
            "Your future value is #\n\n" } },
    { 'p', "SOLVING FOR PRESENT VALUE\n\n\n",
        { "Enter your future value\n", "Enter the amount of interest to figure the present value\n",
            "Enter the amount of years\n" },
        "Solution for Present Value\n\n",
        { "Your future value is #\n\n", "Your amount of interest is #\n\n", "Your amount of years is #\n\n",
            "Your present value is #\n\n" } },
    { 'i', "SOLVING FOR INTEREST RATE\n\n\n",
        { "Enter your present value\n", "Enter your future value\n", "Enter the amount of years\n" },
        "Solution for Interest Rate\n\n",
        { "Your present value is #\n\n", "Your future value is #\n\n", "Your amount of years is #\n\n",
            "Your interest rate is #\n\n" } },
    { 'n', "SOLVING FOR THE NUMBER OF YEARS\n\n\n",
        { "Enter your present value\n", "Enter the amount of interest to figure the future value\n",
            "Enter your future value\n" },
        "Solution for the number of years\n\n",
        { "Your present value is #\n\n", "Your future value is #\n\n", "Your interest rate is #\n\n",
            "Your number of years is #\n\n" } },
};

inline constexpr std::string_view continue_prompt = "\n\n\n\n\nPRESS ANY KEY TO CONTINUE\n";

inline constexpr std::string_view again[] = {
    "Would you like to\n",
    "A.Repeat this same process\n",
    "B.Return to the main menu\n",
    "C.Exit the program\n",
};

} // namespace console::testing::texts
