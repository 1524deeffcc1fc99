// A connection's way to simhost, below the messages: whole frames out, whole frames in. The
// socket link (a process talking to the daemon) and the in-process link (tests: the session
// runs in the same process) both sit under the same Connection.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "simhost/transport/codec.h"

namespace simclient {

// Where a link delivers what arrives. Calls come from the link's reader (the socket link's
// thread, or, in process, whichever thread completed a request), one frame at a time per link.
class LinkReceiver {
  public:
    virtual ~LinkReceiver() = default;
    virtual void OnFrame(std::span<const BYTE> frame) = 0;
    // The link is gone; no frame follows.
    virtual void OnClosed(const std::string& reason) = 0;
};

class Link {
  public:
    virtual ~Link() = default;
    // Frames reach the receiver from now on. Called once, before the first Send.
    virtual void Start(LinkReceiver& receiver) = 0;
    // False when the link is gone.
    virtual bool Send(const transport::Frame& frame) = 0;
    // Several frames in this order; a link that can hands them over in one go, so simhost
    // wakes once for all of them. False when the link is gone.
    virtual bool SendFrames(std::span<const transport::Frame> frames) {
        for (const transport::Frame& frame : frames) {
            if (!Send(frame)) {
                return false;
            }
        }
        return true;
    }
    // Ends the link and waits until the receiver is no longer called.
    virtual void Close() = 0;
};

}  // namespace simclient
