#include "app/run_loop.h"

int main() { return kova::runProgram(); }
