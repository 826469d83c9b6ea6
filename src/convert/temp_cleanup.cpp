// The register of writes in progress, for the signal handlers. Nothing is
// registered yet: the handlers that read it come with them.
#include "convert/temp_cleanup.h"

void TrackPendingWrite(PendingWrite* /*pending*/) {}

void UntrackPendingWrite(PendingWrite* /*pending*/) {}
