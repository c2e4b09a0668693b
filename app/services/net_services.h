#pragma once
// Connects the usage analytics and the update check to the application's hooks. Each is on only
// while its addresses are set (the shipped settings leave them empty); the hooks of one that is
// off stay unset.
//
//   kestrava::AppServices services;
//   kestrava::InstallNetServices(services, view, GetAddressSettings());
#include "app/app_services.h"
#include "app/app_view.h"
#include "base/address_settings.h"
#include "platform/net/http_client.h"

namespace kestrava {

struct NetServicesSetup {
    AddressSettings addresses;
    platform::net::HttpOptions http;  // tests: their CA file
    uint64_t runningVersion = 0;      // packed file version
    std::filesystem::path downloads;  // the user's Downloads folder
};

// The program's own: the settings' addresses, the running version and the Downloads folder.
NetServicesSetup ProgramNetServicesSetup();

// `view` is told of a downloaded update and must outlive `services`.
void InstallNetServices(AppServices& services, IAppView& view, const NetServicesSetup& setup);

}  // namespace kestrava
