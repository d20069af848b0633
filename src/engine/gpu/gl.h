#pragma once
// OpenGL 4.5 core entry points, linked through glvnd's libOpenGL. Private to engine/gpu: nothing outside this
// folder includes it.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
