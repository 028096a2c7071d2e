// A store file that includes a history command above it, for the include
// check's test; its own folder and the statistics below it are allowed.
#include "app/history/HistoryCommand.h"
#include "app/history/store/Store.h"
#include "app/stats/Fit.h"
