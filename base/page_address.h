#pragma once
// A web page's address as it may be logged. Page addresses of stream overlays and widgets carry
// their account's key: in the user information, in a query or fragment value, or as a long path
// part. The mask hides each of them behind "****" and keeps the rest, so a log still tells which
// page it was.
#include <string>
#include <string_view>

// "user:pass@" becomes "****@"; every query or fragment value (after "=", or a whole part without
// one) becomes "****"; a path part of 16 characters or more that mixes letters and digits becomes
// "****".
std::string MaskPageAddress(std::string_view url);
