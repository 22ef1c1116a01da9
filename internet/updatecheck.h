#pragma once

// The update check. This build has no update service to ask: the silent check at start-up says
// nothing, and a check the user asks for tells that it is not available.
namespace ComBas {

void checkForUpdate(bool silent);

} // namespace ComBas
