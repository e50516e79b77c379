#include <unistd.h>

#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli/output_buffer.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    novek::OutputBuffer out(STDOUT_FILENO);
    novek::OutputBuffer err(STDERR_FILENO);
    return novek::RunCli(args, out, err);
}
