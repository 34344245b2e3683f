// A scripted camera takes a player's view while his car is inside its detection box. A box that
// holds a start position would show that player his own start from a track camera, and the
// race's first metres from afar: no sample level may place one over its grid.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../data/samplelevelfiles.h"

using namespace samplelevels;

TEST(cSampleLevelCameras, NoScriptedCameraBoxHoldsAStartPosition)
{
    uint32_t uLevels = 0, uBoxes = 0;
    for (const auto& rEntry : std::filesystem::directory_iterator(DataDir() / "Levels"))
    {
        if (rEntry.path().extension() != ".dam")
            continue;
        const std::string sLevel = rEntry.path().stem().string();
        std::vector<tVector> avStarts;
        for (const auto& [sName, rSection] : ReadIni(rEntry.path()))
            for (const auto& [sKey, sValue] : rSection)
                if (sKey.rfind("DefaultStartPosition", 0) == 0)
                    avStarts.push_back(ReadVector(sValue));
        const std::filesystem::path tObjects = ObjectFileOf(sLevel);
        if (avStarts.empty() || tObjects.empty())
            continue;
        ++uLevels;
        for (const auto& [sName, rObject] : ReadIni(tObjects))
        {
            const auto itFile = rObject.find("Filename");
            if (itFile == rObject.end())
                continue;
            const std::filesystem::path tDescriptor = DataDir() / "Descriptors" / Unquoted(itFile->second);
            if (!std::filesystem::exists(tDescriptor))
                continue;
            for (const auto& [sType, rCamera] : ReadIni(tDescriptor))
            {
                const auto itType = rCamera.find("ObjectType");
                if (itType == rCamera.end() || itType->second != "scriptedcamera")
                    continue;
                ++uBoxes;
                const tVector vDown = ReadVector(rCamera.at("DetectionBoxDownPoint"));
                const tVector vUp = ReadVector(rCamera.at("DetectionBoxUpPoint"));
                // A car is a few metres long: its start point must clear the box by that much.
                constexpr float k_CAR_REACH = 3.0f;
                for (const tVector& v : avStarts)
                {
                    bool bInside = true;
                    for (int i = 0; i < 3; ++i)
                        bInside = bInside && v[i] > vDown[i] - k_CAR_REACH && v[i] < vUp[i] + k_CAR_REACH;
                    EXPECT_FALSE(bInside) << sLevel << ": the box of " << sName << " holds the start "
                                          << v[0] << "," << v[1] << "," << v[2];
                }
            }
        }
    }
    EXPECT_GT(uLevels, 10u) << "the sample levels were found";
    EXPECT_GT(uBoxes, 0u) << "the sample set has scripted cameras to check";
}
