// Program entry: the command line is ignored; everything happens in the menu.
#include "menu.h"

int main()
{
    menu();
}
