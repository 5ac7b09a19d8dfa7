/*
 * Runs the program through machine::runProgram, with waves::run as its body.
 */
#include "machine/machine.h"
#include "waves/wave_menu.h"

int main() { return machine::runProgram({"waves", 100000}, waves::run); }
