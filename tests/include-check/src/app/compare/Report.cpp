// compare and the store sit side by side: neither includes the other.
#include "app/history/store/Store.h"
#include "app/result/Series.h"
