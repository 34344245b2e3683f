// Parameters and code every Quorvel effect shares (our effect format: see platform/d3d9/README.md).
param float4x4 g_mWorldViewProjection : WorldViewProjection
param float4x4 g_mWorld : World
param float4x4 g_mWorldView : WorldView
param float3 g_vCameraPosition : CameraPosition
param float3 g_vCameraDirection : CameraDirection
param float g_fTime : Time
param float4 g_vSelfIllum : MatSelfIllum

code VS_Mesh
out vec4 vColor;
out vec2 vUv;
out vec2 vUvLightMap;
out vec3 vNormal;
out vec3 vWorld;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(inPosition.xyz, 1.0);
    vColor = inColor;
    vUv = inTexCoord0.xy;
    vUvLightMap = inTexCoord1.xy;
    vNormal = normalize((g_mWorld * vec4(inNormal, 0.0)).xyz);
    vWorld = (g_mWorld * vec4(inPosition.xyz, 1.0)).xyz;
}
endcode

// Pre-transformed vertices: the device places them; only the varyings matter here.
code VS_Screen
out vec4 vColor;
out vec2 vUv;
out vec2 vUvLightMap;
out vec3 vNormal;
out vec3 vWorld;
void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    vColor = inColor;
    vUv = inTexCoord0.xy;
    vUvLightMap = vec2(0.0);
    vNormal = vec3(0.0, 0.0, 1.0);
    vWorld = vec3(0.0);
}
endcode

shared
// g_Lights: ambient RGBA at 0, directional slots of 17 floats at 4 and 21, ranged slots of
// 12 floats at 38 and 50 (a slot is empty while its colour's fourth float is 0).
vec3 DirectionalLight(float aLights[62], int iSlot, vec3 vNormalWorld)
{
    int b = 4 + 17 * iSlot;
    if (aLights[b + 3] == 0.0)
        return vec3(0.0);
    vec3 vToLight = vec3(aLights[b + 8], aLights[b + 9], aLights[b + 10]);
    return vec3(aLights[b], aLights[b + 1], aLights[b + 2]) *
           max(dot(normalize(vNormalWorld), normalize(vToLight)), 0.0);
}
vec3 Lighting(float aLights[62], vec3 vNormalWorld)
{
    return vec3(aLights[0], aLights[1], aLights[2]) + DirectionalLight(aLights, 0, vNormalWorld) +
           DirectionalLight(aLights, 1, vNormalWorld);
}
endcode
