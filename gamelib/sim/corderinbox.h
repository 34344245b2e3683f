#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cWorldAccess;
class cResidentCamera;
struct sOrder;

// Where every order enters this machine's client side, whatever its sender: an order whose size
// is not its type's is traced and dropped; the others are stamped when they were not (not on a
// network client, whose orders carry the server's stamp), then pre-processed by the client
// simulation, run by the world and consumed by the client simulation's dispatcher, which
// frees it. The one place where the three stages run. On a network client the server's orders
// are first checked as a peer's values. Built by the main loop; main thread only.
class cOrderInbox
{
public:
    virtual ~cOrderInbox(); // reports "close before destroy" when still initialised
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim);
    void Close();
    void ReceiveOrder(sOrder* pOrder); // takes the order
    cWorldAccess* GetWorldAccess() const { return m_pWorldAccess; }
    // Called with every order that passed the checks, before it runs (tools and tests watch the
    // orders with it); null: none.
    typedef void (*tOrderObserver)(void* pContext, const sOrder& rOrder);
    void SetOrderObserver(tOrderObserver pfnObserver, void* pContext);

private:
    bool IsTrustworthy(const sOrder* pOrder) const; // on a network client
    static const char* AddresseeFault(const sOrder* pOrder);    // null: none
    const char* GraphOrderFault(const sOrder* pOrder) const;    // null: none
    const char* ResidentOrderFault(const sOrder* pOrder) const; // null: none
    const char* CreationFault(const sOrder* pOrder) const;
    // Camera settings (as an order carries them) a view cannot project with.
    static const char* CameraSettingsFault(const uint8_t (&aSettings)[32]);
    const char* LauncherFault(uint32_t uCar) const;
    static const char* CameraOrderFault(const cResidentCamera* pCamera, const sOrder* pOrder);
    static const char* CarOrderFault(const sOrder* pOrder);

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    cEngines* m_pEngines = nullptr;         // borrowed
    cClientSim* m_pClientSim = nullptr;     // borrowed
    tOrderObserver m_pfnObserver = nullptr;
    void* m_pObserverContext = nullptr; // the observer's
};
