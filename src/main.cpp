// Tarmel: operates the infrared spectrometer on its USB virtual serial port. Reads no
// command-line options.

#include <memory>

#include "rask/ports.h"
#include "shell.h"

int main() {
    tarmel::ProgramOptions options;
    options.port_lister = std::make_shared<rask::SystemPortLister>();
    return tarmel::run_program(options);
}
