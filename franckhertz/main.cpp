/*
 * Hands the program's name, heap size and franckhertz::run to machine::runProgram, and exits with
 * its result.
 */
#include "franckhertz/program.h"
#include "machine/machine.h"

int main() {
  return machine::runProgram({"franckhertz", franckhertz::kHeapBytes}, franckhertz::run);
}
