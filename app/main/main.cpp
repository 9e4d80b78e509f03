// Process entry: the program's one assembly does the rest.
#include "app/assembly/ProgramAssembly.h"

int main(int argc, char** argv)
{
    return app::runProgram(argc, argv);
}
