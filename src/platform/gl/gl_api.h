// The OpenGL 4.3 core entry points; glvnd's libOpenGL exports them all, so no
// loader is needed.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
