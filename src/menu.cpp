// The main menu loop.
#include "menu.h"

#include "console/console.h"
#include "solving/dialog.h"

void menu()
{
    int in = 0;
    for (;;) {
        console::fflush(console::input);
        console::printf("Please select one of the following functions to solve for.\n\n\n");
        console::printf("Press (F) for Future value.\n\n");
        console::printf("Press (P) for Present value.\n\n");
        console::printf("Press (I) for Percent interest.\n\n");
        console::printf("Press (N) for Number of years.\n\n");
        // Not echoed: the chosen letter never shows. Only the lowercase
        // letters select, although the menu shows capitals.
        const char in_char = console::getch();
        in = 1;
        while (in == 1) {
            switch (in_char) {
            case 'f':
                in = parent_future(in_char);
                break;
            case 'p':
                in = parent_present(in_char);
                break;
            case 'i':
                in = parent_interest(in_char);
                break;
            case 'n':
                in = parent_years(in_char);
                break;
            default:
                in = 0;
                break;
            }
        }
    }
}
