#pragma once
// The project's tip-notification providers: "nproviders" with the notifier's area ("position",
// "size") and one "nprovider" per provider, each with one "notify" per rule in list order.
#include "base/notify_provider.h"

namespace kestrava {

class CXmlNode;

// Empties the map, then fills it from the first "nproviders" in document order below `root`
// and puts a stored area into the notifier (getNotifier), when there is one; a "position" or
// "size" that cannot be read leaves the area as it is. A provider without "prov" is number 0;
// a later provider of the same number replaces the earlier one. Numbers that do not parse
// throw the standard conversion errors and end the load.
void ReadNotifyProvidersElement(const CXmlNode* root, NotifyProviderMap& providers);

}  // namespace kestrava
