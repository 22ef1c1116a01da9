#pragma once

#include <QString>

// The internet services the user sets up in files/services.ini below the program folder.
namespace ComBas {

// The base address (scheme, host, optional port) of the service named key ("update", "relay",
// "picture"); empty when the file or its entry is missing, empty or not http(s): the service
// is off.
QString serviceAddress(const QString& key);

} // namespace ComBas
