#pragma once

namespace cineshelf {

// Listings build and drop lists of thousands of films, again at every sort. Tells the C
// library to keep freed memory for the next list instead of handing it back to the system and
// faulting it in again page by page, which on virtual machines costs more than the listing's
// own work. Called once at the start of each program.
void KeepFreedMemoryForReuse();

}  // namespace cineshelf
