// The calculation dialogs: prompts, formula, report, follow-up menu.
#include "solving/dialog.h"

#include <cmath>

#include "console/console.h"
#include "solving/formulas.h"

namespace {

void print_answer(console::format<double> line, float answer, bool undefined)
{
    if (undefined || std::isnan(answer)) { // NaN is no answer either
        console::printf_word(line, "undefined");
    } else {
        console::printf(line, answer);
    }
}

// Prints a prompt and reads the number typed in answer; 0 if none was.
float ask(console::format<> prompt)
{
    float value = 0;
    console::printf(prompt);
    console::scanf("%f", &value);
    return value;
}

} // namespace

// In each solver the quantity solved for stays 0: its value is `answer`.

int parent_future(char in_char)
{
    console::printf("SOLVING FOR FUTURE VALUE\n\n\n");
    const float present = ask("Enter your present value\n");
    const float interest = ask("Enter the amount of interest to figure the future value\n");
    const float years = ask("Enter the amount of years\n");
    const float future = 0;
    const float answer = tomorrow(present, interest, years);
    print_ans(answer, present, interest, years, future, in_char);
    return again(1);
}

int parent_present(char in_char)
{
    console::printf("SOLVING FOR PRESENT VALUE\n\n\n");
    const float future = ask("Enter your future value\n");
    const float interest = ask("Enter the amount of interest to figure the present value\n");
    const float years = ask("Enter the amount of years\n");
    const float present = 0;
    const float answer = today(future, interest, years);
    print_ans(answer, present, interest, years, future, in_char);
    return again(1);
}

int parent_interest(char in_char)
{
    console::printf("SOLVING FOR INTEREST RATE\n\n\n");
    const float present = ask("Enter your present value\n");
    const float future = ask("Enter your future value\n");
    const float years = ask("Enter the amount of years\n");
    const float interest = 0;
    const float answer = percent_interest(present, future, years);
    print_ans(answer, present, interest, years, future, in_char);
    return again(1);
}

int parent_years(char in_char)
{
    console::printf("SOLVING FOR THE NUMBER OF YEARS\n\n\n");
    const float present = ask("Enter your present value\n");
    // The rate comes before the future value here, asked in the same words
    // as for a future value.
    const float interest = ask("Enter the amount of interest to figure the future value\n");
    const float future = ask("Enter your future value\n");
    const float years = 0;
    const float answer = number(present, interest, future);
    print_ans(answer, present, interest, years, future, in_char);
    return again(1);
}

void print_ans(float answer, float present, float interest, float years, float future, char in_char)
{
    // The line end after the last number, and whatever was typed after it.
    console::fflush(console::input);
    switch (in_char) {
    case 'f':
        console::printf("Solution for Future Value\n\n");
        console::printf("Your present value is %.2f\n\n", present);
        console::printf("The amount of interest is %.2f\n\n", interest);
        console::printf("The amount of years is %.2f\n\n", years);
        print_answer("Your future value is %.2f\n\n", answer, tomorrow_undefined(present, interest, years));
        break;
    case 'p':
        console::printf("Solution for Present Value\n\n");
        console::printf("Your future value is %.2f\n\n", future);
        console::printf("Your amount of interest is %.2f\n\n", interest);
        console::printf("Your amount of years is %.2f\n\n", years);
        print_answer("Your present value is %.2f\n\n", answer, today_undefined(future, interest, years));
        break;
    case 'i':
        console::printf("Solution for Interest Rate\n\n");
        console::printf("Your present value is %.2f\n\n", present);
        console::printf("Your future value is %.2f\n\n", future);
        console::printf("Your amount of years is %.2f\n\n", years);
        print_answer("Your interest rate is %.2f\n\n", answer, percent_interest_undefined(present, future, years));
        break;
    case 'n':
        console::printf("Solution for the number of years\n\n");
        console::printf("Your present value is %.2f\n\n", present);
        console::printf("Your future value is %.2f\n\n", future);
        console::printf("Your interest rate is %.2f\n\n", interest);
        print_answer("Your number of years is %.2f\n\n", answer, number_undefined(present, interest, future));
        break;
    default:
        break;
    }
    console::printf("\n\n\n\n\nPRESS ANY KEY TO CONTINUE\n");
    const char print_char = console::getch();
    console::printf("%c", print_char);
}

int again(int in)
{
    console::fflush(console::input);
    console::printf("Would you like to\n");
    console::printf("A.Repeat this same process\n");
    console::printf("B.Return to the main menu\n");
    console::printf("C.Exit the program\n");
    const char repeat_char = console::getch();
    switch (repeat_char) {
    case 'a':
        return 1;
    case 'b':
        return 0;
    case 'c':
        console::exit(1);
    default:
        return in;
    }
}
