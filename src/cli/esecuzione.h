// Running one operation from the command line over the same steps as the window
// (src/esito/), and saying what came of it: the box's texts as plain lines, or one JSON
// document.
#pragma once

#include "cli/comando.h"

namespace cli {

// Runs `comando`; gives the exit code.
int esegui(const Comando &comando);

} // namespace cli
