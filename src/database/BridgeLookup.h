#pragma once

#include <functional>

class DatabaseBridge;

// The bridge of a connection as it is now: null once the connection was closed. Anything that
// lets the event loop run (a modal dialog, the wait for a statement) may close the connection,
// so work that goes on afterwards asks again instead of keeping the pointer it had before.
using BridgeLookup = std::function<DatabaseBridge *()>;
