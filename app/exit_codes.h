// The program's exit codes. A batch run is scripted: whoever runs it learns from the code
// whether the card was brought up to date. A run with the window ends with kExitDone.
#pragma once

namespace zem::app {

// The card is up to date (or a verified new client took over).
inline constexpr unsigned kExitDone = 0;
// The update failed: no connection, a reply the program refuses, a file or card failure.
inline constexpr unsigned kExitUpdateFailed = 1;
// Serial number or password missing, or refused by the service.
inline constexpr unsigned kExitLoginRefused = 2;
// The service asks for the user's registration first; the card was not updated.
inline constexpr unsigned kExitRegistrationNeeded = 3;
// The folder is not a card (no pass.ini, no ver.dat) and the list would fill it: nothing written.
inline constexpr unsigned kExitNotACard = 4;
// Another copy of the program runs from this card; this one did nothing.
inline constexpr unsigned kExitAlreadyRunning = 5;

}  // namespace zem::app
