// The editor's entry point: it takes no arguments and reads no configuration.
#include "shell/editor.h"

int main() { return RunEditor(); }
