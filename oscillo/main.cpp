/*
 * Runs oscillo::run as the program, through machine::runProgram.
 */
#include "machine/machine.h"
#include "oscillo/program.h"

int main() { return machine::runProgram({"oscillo", 100000}, oscillo::run); }
