#pragma once
// A URL split into its seven parts, each percent-decoded. When the URL cannot be split every
// part is empty.
#include <string>
#include <string_view>

struct CUrlParts {
    CUrlParts() = default;
    explicit CUrlParts(std::string_view url);

    std::string extraInfo;  // query and fragment, with their "?" or "#"
    std::string scheme;
    std::string hostName;
    std::string port;       // decimal; the scheme's default when the URL names none
    std::string urlPath;
    std::string userName;
    std::string password;
};

// The URL as it may be shown or logged: a password in its user information becomes "****"
// (a fixed length, so the mask tells nothing about the password); everything else, a user
// name included, stays as written. A URL without a password is returned unchanged.
std::string MaskUrlPassword(std::string_view url);

// True when an address in the text carries user information ("user:password@host"), also one
// slave of a "tee:" list: every "://" in the text starts an authority that is looked at.
bool HasUserInfo(std::string_view url);
