#pragma once

class lcIniSerialize;
class lcStringAlloc;

// One key frame, or the result of evaluating an animation, of one animated kind. Every frame
// starts with its time (seconds; -1 after a reset).
class lgAnimFrame
{
public:
    lgAnimFrame() = default;
    virtual ~lgAnimFrame() = default;
    lgAnimFrame(const lgAnimFrame&) = delete;
    lgAnimFrame& operator=(const lgAnimFrame&) = delete;

    // Reads (or writes) the frame's keys in the current section; a missing key keeps its value.
    virtual void Transfer(lcIniSerialize& rIni) = 0;
    // This frame becomes the one at the ratio (0..1) between a and b, at the time.
    virtual void Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                             const lgAnimFrame& rB) = 0;
    virtual void Reset() = 0;
    // Copies every field of a frame of the same kind.
    virtual void Copy(const lgAnimFrame& rOther) = 0;
    virtual void GetTypeName(lcStringAlloc& rOut) const = 0;

    double m_tTime = -1.0;
};

// A new frame of one kind, owned by the caller.
typedef lgAnimFrame* (*tAnimFrameBuilder)();

// The builder of the frames of one type name ("OBJECT", "MATERIAL", "LIGHT").
struct sFrameBuilder
{
    char m_aTypeName[126];
    tAnimFrameBuilder m_pBuild;
};
