// gridlet-cli: one text in, one QR Code symbol out as C data, XBM, PNG, SVG
// or a terminal preview. The whole run is run_cli; main hands it the words.
#include <string>
#include <vector>

#include "cli_run.h"

int main(int argc, char** argv) {
    return gridlet::cli::run_cli(std::vector<std::string>(argv + 1, argv + argc));
}
