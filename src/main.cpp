/*
 * Registers every component and mesh generator first, then runs the command line, whose result
 * becomes the exit status.
 */
#include "engine/app/command_line.h"
#include "register_all.h"

int main(int argc, char** argv) {
    registerAll();
    return engine::runCommandLine(argc, argv);
}
