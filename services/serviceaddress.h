#pragma once

#include <QString>

class QUrl;

// The internet services the user sets up in files/services.ini below the program folder.
namespace ComBas {

// Why an address in files/services.ini is not used.
enum class AddressRefusal {
    None,      // used
    Missing,   // no file, no entry or an empty one: the service is off
    Malformed, // not a web address of scheme and host alone
    Insecure,  // the update over plain http from another computer
};

struct ServiceAddress {
    QString base;    // scheme, host, optional port; empty when refused
    QString written; // the entry as it stands in the file, trimmed
    AddressRefusal refusal = AddressRefusal::Missing;
};

// The entry of the service named key ("update", "relay", "picture") and whether it is used. One
// rule for every caller: the update check offers an update only from an address from which the
// update assistant downloads it.
ServiceAddress checkServiceAddress(const QString& key);

// The base address of the service named key, or empty when checkServiceAddress refuses it.
QString serviceAddress(const QString& key);

// Whether the update (a program that is run) may come from this address: https, or plain http
// from this computer (localhost or a loopback address), where nothing on the way can change it.
bool updateUrlAllowed(const QUrl& url);

} // namespace ComBas
