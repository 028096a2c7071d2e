// The program's resources, compiled in by the build (cmake/Embed.cmake):
// the design data TTEST and the icon MAINICON.
#pragma once

#include "kcl/Resources.h"

kcl::TResourceTable EmbeddedResources();
