/*
 * Starts the program by handing its name, a number and chargefield::run to machine::runProgram.
 */
#include "chargefield/input_form.h"
#include "machine/machine.h"

int main() { return machine::runProgram({"chargefield", 550000}, chargefield::run); }
