/*
 * Passes the command line and standard output to RunConversion and returns its result as the exit
 * status.
 */
#include <cstdio>

#include "conversion_run.h"

int main(int argc, char* argv[]) { return RunConversion(argc, argv, stdout); }
