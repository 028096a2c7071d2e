// The composition root may name the backend.
#include "system/x11/Backend.h"
