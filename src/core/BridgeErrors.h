#pragma once

#include <QString>

// The bridge's own error texts, shared by its sources (DatabaseBridge.cpp and
// DatabaseBridgeCalls.cpp).
namespace BridgeErrors {

inline const QString kNotConnected = QStringLiteral("Not connected");
inline const QString kReconnectFailed = QStringLiteral("Connection lost and reconnect failed.");
inline const QString kCancelled = QStringLiteral("Cancelled");
inline const QString kSessionEnded =
    QStringLiteral("Not sent: the session this work began in has ended.");

} // namespace BridgeErrors
