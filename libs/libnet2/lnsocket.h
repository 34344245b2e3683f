#pragma once
// Base of the transport's sockets: only a virtual destructor.
class lnSocket
{
public:
    virtual ~lnSocket() = default;
};
