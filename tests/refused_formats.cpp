// Formats the console refuses when the program is compiled. Each case of
// REFUSED, compiled on its own, must fail, and name why; REFUSED 0 holds the
// same calls with the formats they take, and compiles.
#include "console/console.h"

// One byte longer than a text with a value may be, or as long as it may be.
template <std::size_t size>
struct text_with_a_value {
    char text[size + 1] = {};

    constexpr text_with_a_value()
    {
        for (char& c : text) {
            c = 'a';
        }
        text[0] = '%';
        text[1] = '.';
        text[2] = '2';
        text[3] = 'f';
        text[size] = '\0';
    }
};

#if REFUSED == 0
constexpr text_with_a_value<console::detail::value_text_most> line;

void accepted()
{
    float value = 0;
    console::printf(line.text, 1.0F);
    console::printf("%.2f\n", 1.0F);
    console::printf("%.2f\n", 1.0);
    console::printf("[%c]", 'x');
    console::printf("no conversion\n");
    console::scanf("%f", &value);
}
#elif REFUSED == 1
constexpr text_with_a_value<console::detail::value_text_most + 1> line;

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
#elif REFUSED == 4
void refused()
{
    console::printf("%.2f\n", 'x'); // a char for a value
}
#elif REFUSED == 5
void refused()
{
    console::printf("%c\n", 1.0F); // a float for a character
}
#elif REFUSED == 6
void refused()
{
    console::printf("%.2f and %.2f\n", 1.0F); // two conversions, one value
}
#elif REFUSED == 7
void refused()
{
    console::printf("100%\n"); // a lone '%'
}
#elif REFUSED == 8
void refused()
{
    console::printf("%.3f\n", 1.0F); // three decimals
}
#elif REFUSED == 9
void refused()
{
    console::printf("%.2f\n"); // a conversion without its value
}
#elif REFUSED == 10
void refused()
{
    console::printf("%.2f and %.2f\n", 1.0F, 2.0F);
}
#endif
