// Formats the console refuses when the program is compiled. Each case of
// REFUSED, compiled on its own, must fail, and name why.
#include "console/console.h"

#if REFUSED == 1
// One byte longer than a text with a value may be.
struct too_long {
    char text[console::detail::value_text_most + 2] = {};

    constexpr too_long()
    {
        for (char& c : text) {
            c = 'a';
        }
        text[0] = '%';
        text[1] = '.';
        text[2] = '2';
        text[3] = 'f';
        text[sizeof text - 1] = '\0';
    }
};
constexpr too_long line;

void refused()
{
    console::printf(line.text, 1.0F);
}
#elif REFUSED == 2
void refused()
{
    console::printf("%d\n", 1.0F);
}
#elif REFUSED == 3
void refused()
{
    float value = 0;
    console::scanf("%g", &value);
}
#endif
