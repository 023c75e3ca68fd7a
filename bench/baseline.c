/* The least a program can do for what compound does on an empty input:
   write the main menu once, read standard input to its end, exit with 0.
   make bench sets compound's start-up and end beside this one's. */
#include <unistd.h>

static const char menu[] = "Please select one of the following functions to solve for.\n\n\n"
                           "Press (F) for Future value.\n\n"
                           "Press (P) for Present value.\n\n"
                           "Press (I) for Percent interest.\n\n"
                           "Press (N) for Number of years.\n\n";

int main(void)
{
    char buffer[4096];
    if (write(1, menu, sizeof menu - 1) != (ssize_t)(sizeof menu - 1)) {
        return 2;
    }
    while (read(0, buffer, sizeof buffer) > 0) { }
    return 0;
}
