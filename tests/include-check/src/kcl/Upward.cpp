// A class-library file with forbidden includes, for the include check's test.
#include "ui/Unit1.h"
#include <X11/Xlib.h>
#include "../system/x11/Backend.h"
#include "kcl/Allowed.h"
#include "system/System.h"
#include <vector>
