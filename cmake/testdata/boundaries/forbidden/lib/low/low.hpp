// The lower module, reaching up.
#pragma once
#include "high/high.hpp"
