#pragma once

// Receives every reachability state of a host-name field (DSHostnameTextField):
// 0 nothing to check, 1 typing, 2 checking, 3 invalid host name,
// 4 reachable, 5 not reachable, 6 local address, 7 network error.
class DSReachabilityDelegate
{
public:
    virtual ~DSReachabilityDelegate() = default;
    virtual void setHostnameState(int state) = 0;
};
