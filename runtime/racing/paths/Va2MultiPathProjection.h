#pragma once
// A car's place on the stage's multi-path is a path projection whose section is set.
#include "runtime/racing/paths/Va2PathProjection.h"

using Va2MultiPathProjection = Va2PathProjection;
