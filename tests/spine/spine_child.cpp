// Stands in for the user's shell in the main program's tests: a console
// program that takes over the headless script (so a snapshot shows the
// screen it was handed) and ends when it reads "x".
#include "KEYBOARD.h"
#include "SCREEN.h"

int main() {
    ConsoleOpen();
    for (;;)
        if (InKey() == "x") return 0;
}
