// The memory clean-up run after every loading step: assets nothing references any more are
// released from every cache, and freed memory is handed back to the system.
#pragma once

namespace orvel {

// Never throws; a failure is logged with "Failed To Clean Memory === " and the message.
void CleanMomory();

}  // namespace orvel
