#pragma once
// The host object a node reports its parse errors to. A host either is one or
// keeps one and assigns OnLog; the tree never owns it, so it must outlive the
// nodes that point at it.
#include "platform/LogMessage.h"

class TXmlLogTarget {
public:
    virtual ~TXmlLogTarget() = default;
    TAddToLog OnLog;
};
