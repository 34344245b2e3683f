// Parameters and code every Quorvel effect shares (our effect format: see platform/d3d9/README.md).
param float4x4 g_mWorldViewProjection : WorldViewProjection
param float4x4 g_mWorld : World
param float4x4 g_mWorldView : WorldView
param float3 g_vCameraPosition : CameraPosition
param float3 g_vCameraDirection : CameraDirection
param float g_fTime : Time
param float g_fSelfIllum : MatSelfIllum
param float g_Lights[62]
param float4x4 g_mTextureAnime : MatTextureAnime = 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1

code VS_Mesh
out vec4 vColor;
out vec2 vUv;
out vec2 vUvLightMap;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vTangent;
out vec3 vBinormal;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(inPosition.xyz, 1.0);
    vColor = inColor;
    vUv = inTexCoord0.xy;
    vUvLightMap = inTexCoord1.xy;
    vNormal = normalize((g_mWorld * vec4(inNormal, 0.0)).xyz);
    vWorld = (g_mWorld * vec4(inPosition.xyz, 1.0)).xyz;
    vTangent = (g_mWorld * vec4(inTangent.xyz, 0.0)).xyz;
    vBinormal = (g_mWorld * vec4(inBinormal.xyz, 0.0)).xyz;
}
endcode

// VS_Mesh with the diffuse light of the object's lights (ambient and the four slots) worked out
// per vertex, as lit meshes were lit in this game's day: the fill then only reads it.
code VS_MeshLit
out vec4 vColor;
out vec2 vUv;
out vec2 vUvLightMap;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vTangent;
out vec3 vBinormal;
out vec3 vDiffuse;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(inPosition.xyz, 1.0);
    vColor = inColor;
    vUv = inTexCoord0.xy;
    vUvLightMap = inTexCoord1.xy;
    vNormal = normalize((g_mWorld * vec4(inNormal, 0.0)).xyz);
    vWorld = (g_mWorld * vec4(inPosition.xyz, 1.0)).xyz;
    vTangent = (g_mWorld * vec4(inTangent.xyz, 0.0)).xyz;
    vBinormal = (g_mWorld * vec4(inBinormal.xyz, 0.0)).xyz;
    vDiffuse = Lighting(vNormal, vWorld);
}
endcode

// Pre-transformed vertices: the device places them; only the varyings matter here.
code VS_Screen
out vec4 vColor;
out vec2 vUv;
out vec2 vUvLightMap;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vTangent;
out vec3 vBinormal;
void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    vColor = inColor;
    vUv = inTexCoord0.xy;
    vUvLightMap = vec2(0.0);
    vNormal = vec3(0.0, 0.0, 1.0);
    vWorld = vec3(0.0);
    vTangent = vec3(1.0, 0.0, 0.0);
    vBinormal = vec3(0.0, 1.0, 0.0);
}
endcode

shared
// g_Lights: ambient RGBA at 0; directional slots of 17 floats at 4 and 21 (colour, specular,
// negated direction, box minimum, box maximum); ranged slots of 12 floats at 38 and 50 (colour,
// negated direction, position, radius, spot cosine: 2 for a point light). A slot is empty while
// its colour's fourth float is 0.
bool InBox(int b, vec3 vWorld)
{
    vec3 vMin = vec3(g_Lights[b + 11], g_Lights[b + 12], g_Lights[b + 13]);
    vec3 vMax = vec3(g_Lights[b + 14], g_Lights[b + 15], g_Lights[b + 16]);
    if (vMin == vec3(0.0) && vMax == vec3(0.0))
        return true;
    return all(greaterThanEqual(vWorld, vMin)) && all(lessThanEqual(vWorld, vMax));
}
// Direction towards the light (w: 0 outside its reach) and the light's colour.
vec4 ToLight(int iSlot, vec3 vWorld, out vec3 vColour)
{
    if (iSlot < 2)
    {
        int b = 4 + 17 * iSlot;
        vColour = vec3(g_Lights[b], g_Lights[b + 1], g_Lights[b + 2]);
        if (g_Lights[b + 3] == 0.0 || !InBox(b, vWorld))
            return vec4(0.0, 1.0, 0.0, 0.0);
        return vec4(normalize(vec3(g_Lights[b + 8], g_Lights[b + 9], g_Lights[b + 10])), 1.0);
    }
    int r = 38 + 12 * (iSlot - 2);
    vColour = vec3(g_Lights[r], g_Lights[r + 1], g_Lights[r + 2]);
    if (g_Lights[r + 3] == 0.0 || g_Lights[r + 10] <= 0.0)
        return vec4(0.0, 1.0, 0.0, 0.0);
    vec3 vDelta = vec3(g_Lights[r + 7], g_Lights[r + 8], g_Lights[r + 9]) - vWorld;
    float fDistance = length(vDelta);
    vec3 vTo = vDelta / max(fDistance, 1e-4);
    float fReach = clamp(1.0 - fDistance / g_Lights[r + 10], 0.0, 1.0);
    float fCos = g_Lights[r + 11];
    if (fCos <= 1.0)
    {
        // Cone: full inside, fading over the outer tenth of its cosine range.
        vec3 vAxis = -normalize(vec3(g_Lights[r + 4], g_Lights[r + 5], g_Lights[r + 6]));
        float fAlong = dot(-vTo, vAxis);
        fReach *= smoothstep(fCos, fCos + (1.0 - fCos) * 0.1 + 1e-3, fAlong);
    }
    return vec4(vTo, fReach * fReach);
}
vec3 Lighting(vec3 vNormal, vec3 vWorld)
{
    vec3 n = normalize(vNormal);
    vec3 c = vec3(g_Lights[0], g_Lights[1], g_Lights[2]);
    for (int i = 0; i < 4; ++i)
    {
        vec3 vColour;
        vec4 l = ToLight(i, vWorld, vColour);
        c += vColour * max(dot(n, l.xyz), 0.0) * l.w;
    }
    return c;
}
// Blinn highlights of every light for a glossiness (exponent) seen from the camera.
vec3 Specular(vec3 vNormal, vec3 vWorld, float fGloss)
{
    vec3 n = normalize(vNormal);
    vec3 v = normalize(g_vCameraPosition - vWorld);
    vec3 c = vec3(0.0);
    for (int i = 0; i < 4; ++i)
    {
        vec3 vColour;
        vec4 l = ToLight(i, vWorld, vColour);
        if (l.w > 0.0 && dot(n, l.xyz) > 0.0)
            c += vColour * pow(max(dot(n, normalize(l.xyz + v)), 0.0), max(fGloss, 1.0)) * l.w;
    }
    return c;
}
vec2 AnimeUv(vec2 vUv)
{
    return (g_mTextureAnime * vec4(vUv, 0.0, 1.0)).xy;
}
// Reflection of the eye ray about the normal, and the Fresnel weight of the reflection.
vec3 ReflectedRay(vec3 vNormal, vec3 vWorld)
{
    return reflect(normalize(vWorld - g_vCameraPosition), normalize(vNormal));
}
float Fresnel(vec3 vNormal, vec3 vWorld, float fBias, float fPower)
{
    float c = 1.0 - abs(dot(normalize(vNormal), normalize(g_vCameraPosition - vWorld)));
    return clamp(fBias + (1.0 - fBias) * pow(c, fPower), 0.0, 1.0);
}
endcode
