// A class-library file with forbidden includes, for the include check's test.
#include <X11/Xlib.h>

#include <vector>

#include "../system/x11/Backend.h"
#include "kcl/Allowed.h"
#include "system/System.h"
#include "ui/Unit1.h"
