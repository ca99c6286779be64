#pragma once
// Small OpenGL ES helpers: shader programs with readable errors.
#include <string>

namespace hl {

// A linked program from vertex and fragment sources, or 0 with the compiler's log in `error`.
unsigned LinkProgram(const char* name, const char* vertex, const char* fragment, std::string& error);

}  // namespace hl
