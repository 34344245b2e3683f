#pragma once
#include <cstdint>

class lcIni;
class lcIniWriter;
class lcStringAlloc;
struct P3d;

// One routine both reads and writes a set of fields: in read mode each field call finds its key
// (in any order, thanks to the search cursors) and converts the value; in write mode it writes
// the key in the routine's order. Holds at most one reader or writer.
class lcIniSerialize
{
public:
    lcIniSerialize() = default;
    ~lcIniSerialize(); // closes as Open does
    lcIniSerialize(const lcIniSerialize&) = delete;
    lcIniSerialize& operator=(const lcIniSerialize&) = delete;

    // Closes what is open (releases the reader; saves and deletes the writer), then opens the
    // file through the INI manager or starts a writer on it. Returns whether one is held.
    bool Open(const char* pName, bool bRead);
    void Close();

    bool Section(const char* pName); // read: FindSection; write: the section line, true
    // Read: true and the converted value when the key is found, else false and the variable
    // unchanged. Write: the key is written, true.
    bool Int(const char* pKey, int32_t& rValue);
    bool Float(const char* pKey, float& rValue);
    bool Vector3(const char* pKey, P3d& rValue);
    bool String(const char* pKey, lcStringAlloc& rValue);
    // Read: the value, or the default when missing; always true.
    bool IntDefault(const char* pKey, int32_t& rValue, int32_t iDefault);
    bool FloatDefault(const char* pKey, float& rValue, float fDefault);
    // Read as a float and widened (float precision); written narrowed to a float.
    bool Double(const char* pKey, double& rValue);

    bool IsReading() const { return m_bRead; }

private:
    const char* FindValue(const char* pKey); // read mode: the value text, null when missing

    bool m_bRead = false;
    lcIni* m_pIni = nullptr;          // read mode; released through the INI manager
    lcIniWriter* m_pWriter = nullptr; // write mode; owned
};
