/*
 * Defines the program's settings as plain globals and gives them their defaults by running one
 * assignment function during static initialisation. The same function serves later resets, so a
 * new variable needs its default there too. Initialisers in other source files must not rely on
 * these values: the order between files is unspecified, and they may still see zeros and empty
 * strings.
 */
#include "core/PSettings.h"

#include <cstring>

namespace cfg
{
int32_t screenWidth, screenHeight, screenBPP, fullScreen, weightDiv, staticLevel, rolling, texlod,
    quadlevels, bboxes, channels, frequency, bitrate, camSpeed, distance, startmenu, shadows, bloom,
    lensflare, dust, wheel, psystems, weather, blur, contrast;
float soundVolume, musicVolume, mouse, plane, friction, restitution, aniso;
char publisherHost[256];
char statisticsHost[256];

void ResetToDefaults()
{
    screenWidth = 640;
    screenHeight = 480;
    screenBPP = 16;
    fullScreen = 0;
    weightDiv = 0;
    staticLevel = 0;
    rolling = 0;
    texlod = -1;
    quadlevels = 0;
    bboxes = 0;
    channels = 2;
    frequency = 22050;
    bitrate = 8;
    soundVolume = 0.5f;
    musicVolume = 0.5f;
    mouse = 0.0f;
    plane = 0.5f;
    camSpeed = 0;
    distance = 200;
    startmenu = 1;
    friction = 0.2f;
    restitution = 0.0f;
    shadows = 1;
    bloom = 1;
    lensflare = 1;
    dust = 1;
    wheel = 1;
    psystems = 25;
    weather = 1;
    blur = 1;
    contrast = 1;
    aniso = 0.0f;
    std::strcpy(publisherHost, "www.brelock-game.com");
    std::strcpy(statisticsHost, "www.brelock-game.com");
}

namespace
{
// Sets the values before main runs, as the globals' initialisers did.
const bool initialised = (ResetToDefaults(), true);
} // namespace
} // namespace cfg
