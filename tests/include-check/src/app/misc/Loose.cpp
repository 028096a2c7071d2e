// A folder of src/app without a rule of its own.
#include "app/result/Series.h"
