#pragma once
// Stream URLs carry secrets: the stream key (the last path part) and at times "user:pass@".
// Every log line and shown status text writes them through this mask.
#include <string>
#include <string_view>

namespace bcast {

// Masks one URL, or every slave of a "tee" list ("[opts]url|[opts]url", with or without the
// "tee:" prefix): the user info and the characters after the last slash become asterisks.
std::string MaskStreamUrl(std::string_view url);

}  // namespace bcast
