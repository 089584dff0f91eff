// vexlfi: lists a binary file by a compiled rule file read from standard
// input (or attached to a copy of the program).
#include "interpreter/startup.h"

int main(int argc, char** argv) { return vexlor::VexlfiMain(argc, argv); }
