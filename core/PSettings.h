#pragma once

#include <cstdint>

// The program variables that "config.cfg" sets, with their values before it is read.
// Modules read them directly.
namespace cfg
{
extern int32_t screenWidth;
extern int32_t screenHeight;
extern int32_t screenBPP;
extern int32_t fullScreen;
// Divisor of the masses given to physics bodies. Its default is 0: readers treat 0 as 1.
extern int32_t weightDiv;
extern int32_t staticLevel; // key "static"
extern int32_t rolling;
extern int32_t texlod;
extern int32_t quadlevels;
extern int32_t bboxes;
extern int32_t channels;
extern int32_t frequency;
extern int32_t bitrate;
extern float soundVolume;
extern float musicVolume;
extern float mouse;
extern float plane;
extern int32_t camSpeed;
extern int32_t distance;
extern int32_t startmenu;
extern float friction;
extern float restitution;
extern int32_t shadows;
extern int32_t bloom;
extern int32_t lensflare;
extern int32_t dust;
extern int32_t wheel;
extern int32_t psystems;
extern int32_t weather;
extern int32_t blur;
extern int32_t contrast;
extern float aniso;

// Launcher settings beyond the game's 32 keys: where its two web pages live.
extern char publisherHost[256];
extern char statisticsHost[256];

// Puts every variable back to its value before loading (tests and repeated runs).
void ResetToDefaults();
} // namespace cfg
