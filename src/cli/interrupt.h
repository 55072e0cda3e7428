#pragma once

namespace cineshelf::cli {

// Ctrl-C and SIGTERM only note that the user asked to stop; long commands look at
// Interrupted() between steps and end cleanly, keeping what they saved.
void CatchInterrupts();
bool Interrupted();
// Sleeps, using no processor, until Ctrl-C or SIGTERM arrives after CatchInterrupts (at once
// when one already has).
void WaitForInterrupt();

}  // namespace cineshelf::cli
