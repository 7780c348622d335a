#pragma once

#include "DynamicSky/VertexObject.h"

// The sky's cloud renderer: it holds the cloud texture and effect for whoever draws the
// clouds; the engine itself draws none.
class CPVolumeClouds : public CVertexObject
{
  public:
    CPVolumeClouds();
};
