/*
 * Fills the texture and the first effect slot at construction.
 */
#include "DynamicSky/PVolumeClouds.h"

CPVolumeClouds::CPVolumeClouds()
{
    LoadTexture("data\\textures\\cloud.tga");
    LoadEffect("data\\effects\\volume_cloud.fx");
}
