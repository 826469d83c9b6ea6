// Two prepared writes that must land together, as a C source and its header
// must: the check that they are two files, and the renames in the order that
// leaves a usable pair whatever happens between them.
#pragma once

#include "files/host_file.h"

// True when the two writes would replace one file: one path once the links
// of the files and of their directories are followed, or two names (hard
// links) of one existing file.
bool SameTarget(const PendingWrite& first, const PendingWrite& second);

enum class PairCommit { kDone, kFirstFailed, kSecondFailed };

// Renames `first` over its target and then `second` over its, with signals
// held back until both are done or undone. On a failure, with the system's
// reason in errno, both targets are as they were and nothing is left beside
// them: the old first target is put back, or the new one removed when there
// was none. Both temporaries are gone afterwards, whatever happened.
PairCommit CommitPair(PendingWrite& first, PendingWrite& second);
