// Dear ImGui's OpenGL back end in ES 3 mode includes <GLES3/gl3.h>; here that header hands it
// libepoxy's dispatch, so it calls the same GL entry points as our renderer. epoxy's header is
// the desktop one: the names of desktop-only state it tests for are taken back out, as a real
// ES 3 header would not have them.
#pragma once
#include <epoxy/gl.h>
#undef GL_POLYGON_MODE
#undef GL_CLIP_ORIGIN
