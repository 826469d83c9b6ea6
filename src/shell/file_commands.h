// The editor's file commands: S, L and X. Each runs its own dialogs, reads or
// writes the set in place and returns true on success; the loop turns the
// outcome into its message.
#pragma once

// Saves under a typed name (the current file name offered, or ".QNL"); on
// success the name becomes the current one and shows on the file line.
bool SaveCommand();
// Loads a set file into the set; on success as the save. A failed load
// leaves the set as it was.
bool LoadCommand();
// Writes the include file under a typed name (".INC" offered); changes no
// state.
bool ExportCommand();

// The overwrite question of the save and the export; true only for Y.
bool AskToReplaceFile();
