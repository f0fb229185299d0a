#pragma once
#include "model/Identifiers.h"
