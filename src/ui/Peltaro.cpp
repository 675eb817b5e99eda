// The main program: the alarm clock and countdown timer.
#include "Application.h"

int main(int argc, char **argv)
{
    peltaro::TApplication App(argc, argv);
    return peltaro::PeltaroRun();
}
