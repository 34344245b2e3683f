/*
 * Keeps the state bits, the user flags and the link to the definition for placed instances; the
 * link set by Init is what the destructor uses to leave the definition's list.
 */
#include "lgobject.h"

#include "lgobjectmain.h"

lgObject::~lgObject()
{
    if (m_pMainObject != nullptr)
        m_pMainObject->RemoveInstance(this);
}

bool lgObject::Init(lgObjectMain* pDefinition)
{
    m_pMainObject = pDefinition;
    return true;
}

void lgObject::SetFlags(uint32_t uMask, bool bOn)
{
    m_uUserFlags = bOn ? (m_uUserFlags | uMask) : (m_uUserFlags & ~uMask);
}

void lgObject::SetShown(bool bShown)
{
    SetState(k_STATE_SHOWN, bShown);
}

void lgObject::UpdateRenderFlags()
{
    SetState(k_STATE_SUPEROBJECT, HasState(k_STATE_STATIC));
}

void lgObject::SetStatic(bool bStatic)
{
    SetState(k_STATE_STATIC, bStatic);
    // Copies the static bit into the superobject bit, so it must follow the SetState above.
    UpdateRenderFlags();
}

void lgObject::SetState(uint16_t uBits, bool bOn)
{
    m_uState = static_cast<uint16_t>(bOn ? (m_uState | uBits) : (m_uState & ~uBits));
}
