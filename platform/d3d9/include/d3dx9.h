#pragma once
// D3DX 9 of our stand-in: maths, textures from memory, texture saving and effects.
#include "d3d9.h"
#include "d3dx9math.h"

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FILTER_NONE 0x00000001
#define D3DX_FILTER_POINT 0x00000002
#define D3DX_FILTER_LINEAR 0x00000003

enum D3DXIMAGE_FILEFORMAT : DWORD
{
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4
};

struct D3DXIMAGE_INFO
{
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY;

struct ID3DXBuffer : public IUnknown
{
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

// PNG (any bit depth, expanded to A8R8G8B8) and DDS (A8R8G8B8, X8R8G8B8, DXT1/3/5; 2D or cube,
// with mip levels). Sizes are kept as stored (non-power-of-two too); D3DX_DEFAULT mip levels builds
// the full chain for PNG and takes the file's chain for DDS. Damaged data: D3DXERR_INVALIDDATA.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pData,
                                            UINT uSize, UINT uWidth, UINT uHeight, UINT uMipLevels,
                                            DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                                            DWORD uFilter, DWORD uMipFilter, D3DCOLOR uColorKey,
                                            D3DXIMAGE_INFO* pInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, const void* pData, UINT uSize,
                                          IDirect3DTexture9** ppTexture);
// What the file holds (size, levels, format, 2D or cube), without a device: the stand-in decodes
// the whole file, so data a loader would refuse gives D3DXERR_INVALIDDATA here too.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* pData, UINT uSize, D3DXIMAGE_INFO* pInfo);
// Only DDS cube maps (all six faces) load as cube textures.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pData,
                                                UINT uSize, UINT uEdge, UINT uMipLevels,
                                                DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                                                DWORD uFilter, DWORD uMipFilter, D3DCOLOR uColorKey,
                                                D3DXIMAGE_INFO* pInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture9** ppTexture);
// Level 0 of an A8R8G8B8 or X8R8G8B8 2D texture (render targets too) written as a 24-bit BMP:
// rows bottom first, each padded to 4 bytes, alpha dropped. Only D3DXIFF_BMP is accepted; other
// file formats, texture formats or kinds: D3DERR_INVALIDCALL.
HRESULT D3DXSaveTextureToFileA(LPCSTR pPath, D3DXIMAGE_FILEFORMAT eFormat,
                               IDirect3DBaseTexture9* pTexture, const PALETTEENTRY* pPalette);

// ---- Meshes (16-bit indices unless D3DXMESH_32BIT) ----
#define MAX_FVF_DECL_SIZE 65
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_MANAGED 0x220
#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000

struct ID3DXMesh : public IUnknown
{
    // Draws the faces of one attribute (after OptimizeInplace they are one run per attribute).
    virtual HRESULT DrawSubset(DWORD uAttribute) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    // The options it was created with (D3DXMESH_32BIT: 32-bit indices).
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 aDeclaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** ppBuffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ppBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD uFlags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD uFlags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT LockAttributeBuffer(DWORD uFlags, DWORD** ppData) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // Three entries per face: the face across each edge, or 0xFFFFFFFF. Null point
    // representatives: vertices are the same only by index.
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pPointReps, DWORD* pAdjacency) = 0;
    // Reorders faces only (stable sort by attribute); vertices stay where they are. The face
    // remap gives, for each new face, its old index; the adjacency out follows the new order.
    virtual HRESULT OptimizeInplace(DWORD uFlags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                    DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap) = 0;
};

HRESULT D3DXCreateMesh(DWORD uFaces, DWORD uVertices, DWORD uOptions,
                       const D3DVERTEXELEMENT9* pDeclaration, IDirect3DDevice9* pDevice,
                       ID3DXMesh** ppMesh);
// Per-vertex tangents and binormals from the positions and the texture coordinates of
// uTexStage, written into TANGENT(uTangentIndex) and BINORMAL(uBinormalIndex) (FLOAT3) of the
// mesh; orthogonalised against NORMAL0 when the mesh has one.
HRESULT D3DXComputeTangent(ID3DXMesh* pMesh, DWORD uTexStage, DWORD uTangentIndex,
                           DWORD uBinormalIndex, DWORD uWrap, const DWORD* pAdjacency);
// Debug aid of the original tools; not offered (E_NOTIMPL).
HRESULT D3DXSaveMeshToX(LPCSTR pPath, ID3DXMesh* pMesh, const DWORD* pAdjacency,
                        const void* pMaterials, const void* pEffectInstances, DWORD uMaterials,
                        DWORD uFormat);

// ---- Effects ----
// A handle is a pointer the effect gave out, or the parameter or technique name itself.
typedef const char* D3DXHANDLE;

#define D3DXFX_DONOTSAVESTATE (1 << 0)
#define D3DXFX_NOT_CLONEABLE (1 << 11)

enum D3DXINCLUDE_TYPE : DWORD
{
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1
};

enum D3DXPARAMETER_CLASS : DWORD
{
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5
};

enum D3DXPARAMETER_TYPE : DWORD
{
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_TEXTURE = 5
};

struct D3DXPARAMETER_DESC
{
    LPCSTR Name;
    LPCSTR Semantic;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
};

struct D3DXMACRO
{
    LPCSTR Name;
    LPCSTR Definition;
};

// Supplied by the game: Open gives the text of an included file, Close frees it.
struct ID3DXInclude
{
    virtual HRESULT Open(D3DXINCLUDE_TYPE eType, LPCSTR pName, LPCVOID pParentData, LPCVOID* ppData,
                         UINT* pBytes) = 0;
    virtual HRESULT Close(LPCVOID pData) = 0;

protected:
    ~ID3DXInclude() = default;
};

struct ID3DXEffectPool;

struct ID3DXEffect : public IUnknown
{
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR pName) = 0;
    // D3D_OK, or E_FAIL for a technique the file marks invalid or that failed to compile.
    virtual HRESULT ValidateTechnique(D3DXHANDLE hTechnique) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE hTechnique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    // hParent must be null (no structures).
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE hParent, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParent, LPCSTR pSemantic) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) = 0;

    // Begin saves the device states the passes change unless the effect was created, or Begin
    // called, with D3DXFX_DONOTSAVESTATE; End restores them.
    virtual HRESULT Begin(UINT* pPasses, DWORD uFlags) = 0;
    virtual HRESULT BeginPass(UINT uPass) = 0;
    // Makes values set since BeginPass count for the following draws (they are sent at the
    // next draw in any case) and rebinds the textures.
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;

    // A null handle is accepted and does nothing. Sizes are in bytes; a value longer than the
    // parameter is cut.
    virtual HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT uBytes) = 0;
    virtual HRESULT GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT uBytes) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE hParameter, float fValue) = 0;
    virtual HRESULT SetFloatArray(D3DXHANDLE hParameter, const float* pValues, UINT uCount) = 0;
    virtual HRESULT SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetInt(D3DXHANDLE hParameter, INT iValue) = 0;
    virtual HRESULT SetBool(D3DXHANDLE hParameter, BOOL bValue) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) = 0;

    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// Loads an effect file of our text format (see platform/d3d9/README.md). Errors (syntax, GLSL
// compile or link) fail with D3DXERR_INVALIDDATA and, when ppErrors is given, their text.
HRESULT D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pData, UINT uSize,
                         const D3DXMACRO* pDefines, ID3DXInclude* pInclude, DWORD uFlags,
                         ID3DXEffectPool* pPool, ID3DXEffect** ppEffect, ID3DXBuffer** ppErrors);
