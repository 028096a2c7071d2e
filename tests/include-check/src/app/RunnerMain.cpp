// The top of src/app may include every folder of it.
#include "app/history/HistoryCommand.h"
#include "app/history/store/Store.h"
#include "app/stats/Fit.h"
