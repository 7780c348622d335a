#pragma once

#include "platform/gfx/math/Vector.h"

// An orientation frame: three axes and an origin. Local coordinates are ordered
// (along axisX, along axisZ, along axisY): axisZ is the direction, axisY the up axis.
// Every operation that uses another one calls it virtually, so a derived frame that
// answers IsRightHanded differently changes the cross products and the quarter turn.
class CPFrame
{
  public:
    CPFrame() { Reset(); }
    virtual ~CPFrame() = default;

    virtual plat::Vector3 GetAxisX() const { return axisX; }
    virtual plat::Vector3 SetAxisX(float x, float y, float z) { return axisX = {x, y, z}; }
    virtual plat::Vector3 GetAxisY() const { return axisY; }
    virtual plat::Vector3 SetAxisY(float x, float y, float z) { return axisY = {x, y, z}; }
    virtual plat::Vector3 GetAxisZ() const { return axisZ; }
    virtual plat::Vector3 SetAxisZ(float x, float y, float z) { return axisZ = {x, y, z}; }
    virtual plat::Vector3 GetOrigin() const { return origin; }
    virtual plat::Vector3 SetOrigin(float x, float y, float z) { return origin = {x, y, z}; }
    virtual bool IsRightHanded() const { return true; }

    virtual void Reset();
    virtual plat::Vector3 DirectionToLocal(plat::Vector3 v) const;
    virtual plat::Vector3 PointToLocal(plat::Vector3 p) const;
    virtual plat::Vector3 PointToWorld(plat::Vector3 p) const;
    virtual plat::Vector3 DirectionToWorld(plat::Vector3 v) const;
    virtual void RebuildAxisX();
    virtual void SetDirectionOrthogonal(plat::Vector3 v);
    virtual void SetDirectionAndUp(plat::Vector3 direction, plat::Vector3 up);
    virtual void SetDirection(plat::Vector3 v);
    virtual plat::Vector3 SwapAxes(plat::Vector3 v) const;
    // A quarter turn about axisY.
    virtual plat::Vector3 TurnDirection(plat::Vector3 v) const;

  private:
    plat::Vector3 axisX;
    plat::Vector3 axisY;
    plat::Vector3 axisZ;
    plat::Vector3 origin;
};
