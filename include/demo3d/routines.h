// The routines of demo3d in one include: the records and the scene state,
// the object builders, translations and rotations, the perspective projection,
// drawing and erasing through a Surface, a Canvas in memory with the palette,
// the star field and the random numbers.
#pragma once

#include "geometry/builders.h"
#include "geometry/rotations.h"
#include "geometry/translations.h"
#include "render/canvas.h"
#include "render/drawing.h"
#include "render/palette.h"
#include "render/projection.h"
#include "render/raster.h"
#include "scene/pixels.h"
#include "scene/random.h"
#include "scene/records.h"
#include "scene/state.h"
#include "scene/surface.h"
#include "stars/starfield.h"
