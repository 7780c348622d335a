/*
 * Keeps a fired ray and presents it through a visual and a sound. SetParams picks the sound, and
 * each SetRay call then overwrites the ray, turns the visual and restarts that sound, so one
 * object can serve many shots. SetParams has to come before SetRay for the shot to be heard.
 */
#include "game/PShot.h"

#include "Render/PRenderObject.h"
#include "Sound/NSound.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PTime.h"
#include "core/PTokenizer.h"
#include "game/PShotMath.h"

CPShot::CPShot(const std::string& text) : CPGameObject("CPShot"), parameterText(text)
{
    visual = new CPRenderObject(this);
    SetDrawable(CPRef(visual), kMeshNode);
}

CPShot::~CPShot() = default;

bool CPShot::SetParams(const std::vector<std::string>& list)
{
    // An empty list, like the name "none", leaves the sound and its flat flag as they were.
    if (list.empty())
        return true;
    CPTokenizer tokens(list.back(), ",");
    std::string name;
    std::string mode;
    tokens.NextToken(name);
    tokens.NextToken(mode);
    if (name == "none")
        return true;
    soundName = name;
    flatSound = mode == "2d";
    CPSoundLoader* loader = GetShotSoundLoader();
    sound = loader ? loader->Load(soundName, flatSound ? 0 : 1, false) : CPRef();
    return true;
}

void CPShot::SetRay(const plat::Vector3& from, const plat::Vector3& along, float rayLength,
                    CPRef owner, float)
{
    length = rayLength;
    start = from;
    direction = along;

    // Turning +y onto -n is turning -y onto n; straight along y the turn is still defined.
    const plat::Quaternion turn = TurnUpOnto(-plat::Vec3Normalize(along));
    SetRotation(turn);

    if (auto* playing = dynamic_cast<CNSound*>(sound.Get()))
    {
        if (!flatSound)
            CPSoundManager::SetSoundPosition(sound, from.x, from.y, from.z, 0.0f, 0.0f, 0.0f);
        playing->stamp = FrameSerial;
        // A reused shot may still be sounding, so it is stopped and rewound to play from its
        // beginning.
        playing->Stop();
        playing->Rewind();
        playing->Play(0, 0);
    }
    owner = nullptr;
}
