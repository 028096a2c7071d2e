// The statistics are below the result model.
#pragma once

#include "app/result/Series.h"
