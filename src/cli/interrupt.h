#pragma once

namespace cineshelf::cli {

// Ctrl-C and SIGTERM only note that the user asked to stop; long commands look at
// Interrupted() between steps and end cleanly, keeping what they saved.
void CatchInterrupts();
bool Interrupted();

}  // namespace cineshelf::cli
