#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A model under construction: materials, parts (one atomic each, hanging on a node) and nodes,
// in plain vectors; sdObjects turns it into an object definition.
struct sdVertex
{
    float m_aPosition[3];
    float m_aNormal[3];
    float m_aUv[2];
};

struct sdPart
{
    uint32_t m_uMaterial = 0;
    uint32_t m_uNode = 1;
    std::vector<sdVertex> m_aVertices;
    std::vector<uint16_t> m_aIndices; // three per triangle, counter-clockwise seen from the front
};

struct sdMaterialSpec
{
    std::string m_sName;
    std::string m_sTexture; // empty: untextured
    uint32_t m_uAmbient;    // bytes R, G, B, A from the low byte
    uint32_t m_uStyle = 0;  // effect style bits (water, bubble, car paint, bump, animation)
};

struct sdNode
{
    uint32_t m_uParent;
    std::string m_sName;
    float m_aPosition[3];
};

class sdModel
{
public:
    // Node 1 is the model's name node (the object name); parts hang on it unless told otherwise.
    explicit sdModel(const std::string& sObjectName);

    uint32_t AddMaterial(const std::string& sName, const std::string& sTexture, uint32_t uAmbient);
    uint32_t AddNode(uint32_t uParent, const std::string& sName, float x, float y, float z);
    sdPart& AddPart(uint32_t uMaterial, uint32_t uNode = 1);

    // Geometry appended to a part; sizes in metres, y up. Every triangle is turned so that its
    // front faces along the normal given (flat faces) or away from the shape's axis or centre.
    static void Triangle(sdPart& rPart, const sdVertex& a, const sdVertex& b, const sdVertex& c);
    static void Quad(sdPart& rPart, const float* a, const float* b, const float* c, const float* d,
                     const float* pNormal, float fUvScale);
    // Without its base (the face at y0) when it stands on a surface that hides it.
    static void Box(sdPart& rPart, float x0, float y0, float z0, float x1, float y1, float z1,
                    float fRepeat = 1.0f, bool bBase = true);
    // Around the y axis (or the x axis) from fFrom to fTo along it, with the end caps asked for:
    // a cap pressed against a surface is never seen, and only costs its vertices.
    static constexpr uint32_t k_CAP_FROM = 1, k_CAP_TO = 2, k_CAPS = 3;
    static void Cylinder(sdPart& rPart, float fRadius, float fFrom, float fTo, uint32_t uSides,
                         bool bAlongX, uint32_t uCaps = k_CAPS);
    static void Sphere(sdPart& rPart, float fRadius, float fY, uint32_t uRings, uint32_t uSides);
    // The part's triangles over its distinct corners, for writing: the shapes give every triangle
    // corners of its own, and a corner shared by several triangles (the two of a quad, a cap's
    // centre) would otherwise be fetched and shaded once for each. Corners are the same when
    // every bit of their position, normal and texture coordinates is; they keep the order of
    // their first use, and the triangles keep theirs.
    static void ShareCorners(const sdPart& rPart, std::vector<sdVertex>& rCorners,
                             std::vector<uint16_t>& rIndices);

    bool m_bAnimated = false; // its atomics have animations under "GFX/Anims/Objects/"
    std::vector<sdMaterialSpec> m_aMaterials;
    std::vector<sdPart> m_aParts;
    std::vector<sdNode> m_aNodes; // entry 0 stands for the root
};
