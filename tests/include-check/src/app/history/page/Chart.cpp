// The page needs no store, however the path is spelt.
#include "../store/Store.h"
#include "app/history/store/Store.h"
#include "app/stats/Fit.h"
