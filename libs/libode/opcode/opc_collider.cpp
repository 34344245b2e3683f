/*
 * Binds a query to its model and that model's mesh, and words the conflict between temporal
 * coherence and a missing first-contact mode.
 */
#include "opc_collider.h"

#include "opc_basemodel.h"

namespace Opcode
{
bool Collider::Setup(const BaseModel* pModel)
{
    mCurrentModel = pModel;
    if (!pModel)
        return false;
    mIMesh = pModel->GetMeshInterface();
    return mIMesh != nullptr;
}

const char* ValidateTemporalCoherence(udword uFlags)
{
    if ((uFlags & TemporalCoherence) && !(uFlags & FirstContact))
        return "Temporal coherence only works with First contact mode!";
    return nullptr;
}
} // namespace Opcode
