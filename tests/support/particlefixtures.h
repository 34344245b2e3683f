#pragma once
// Particle definitions for the particle tests: a complete ".ldp" text whose lines can be replaced
// or dropped by key, written under GFX/models/particles/ of the working folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct sParticleText
{
    // Section, key, value; an empty value drops the line.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        m_aSections = {
            {"Emitter", {{"Type", "BOX"}, {"Size", "2,4,6"}}},
            {"Emission", {{"MaxParticles", "10"}, {"Rate", "3"}, {"Gap", "0.5"}}},
            {"Colors", {{"NbStages", "1"}, {"Color1", "255,255,255,255"}}},
            {"Texture", {{"Name", "spark"}, {"NbStages", "1"}, {"UV10", "0,0"}, {"UV11", "1,1"}}},
            {"Size", {{"NbStages", "1"}, {"XY1", "1,1"}}},
            {"Particules", {{"Life", "1"}, {"Direction", "0,1,0"}}},
    };

    // Sets (or adds) the key of the section; an empty value removes it.
    sParticleText& Set(const std::string& sSection, const std::string& sKey,
                       const std::string& sValue)
    {
        for (auto& rSection : m_aSections)
        {
            if (rSection.first != sSection)
                continue;
            for (auto& rKey : rSection.second)
                if (rKey.first == sKey)
                {
                    rKey.second = sValue;
                    return *this;
                }
            rSection.second.emplace_back(sKey, sValue);
            return *this;
        }
        m_aSections.push_back({sSection, {{sKey, sValue}}});
        return *this;
    }
    sParticleText& DropSection(const std::string& sSection)
    {
        for (size_t i = 0; i < m_aSections.size(); ++i)
            if (m_aSections[i].first == sSection)
                m_aSections.erase(m_aSections.begin() + static_cast<long>(i));
        return *this;
    }
    std::string Text() const
    {
        std::string s;
        for (const auto& rSection : m_aSections)
        {
            s += "[" + rSection.first + "]\n";
            for (const auto& rKey : rSection.second)
                if (!rKey.second.empty())
                    s += rKey.first + "=" + rKey.second + "\n";
        }
        return s;
    }
    void Write(const std::string& sName) const
    {
        const std::filesystem::path sPath = "GFX/models/particles/" + sName + ".ldp";
        std::filesystem::create_directories(sPath.parent_path());
        std::ofstream(sPath) << Text();
    }
};
