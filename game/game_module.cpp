// Defines one zero-initialised integer with external linkage, which other code can reference.
int hl_game_module_anchor = 0;
