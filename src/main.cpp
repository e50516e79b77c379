#include "dialogs/novek_program.hpp"

int main(int argc, char** argv) {
    novek::NovekProgram program(argc, argv);
    return program.Run();
}
