#pragma once

// What the level asks of the player's car participant when the camera view changes:
// the volume (0 to 1) of its engine sounds. The car participant implements it.
class IPEngineVolume
{
  public:
    virtual ~IPEngineVolume() = default;
    virtual void SetEngineVolume(float volume) = 0;
};
