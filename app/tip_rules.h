#pragma once
// The choices a tip notification is made of: which provider and rule a tip falls under, which
// picture it shows and the texts it carries. Pure functions of their inputs (the picture looks at
// files), any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/notify_provider.h"

namespace kestrava {

// The first active provider in ascending number; null when none is active. Only it counts,
// even when none of its rules fits the tip.
const NotifyProvider* FirstActiveProvider(const NotifyProviderMap& providers);

// The rule with the largest amount not above the tip's; among equal amounts the last in the list.
// Null when the list is empty or every rule asks for more.
const NotifyRule* ChooseTipRule(const std::vector<NotifyRule>& rules, uint32_t amount);

// The leading decimal digits of the chat's amount as a number: no digits give 0, and an amount
// beyond 32 bits counts as 4294967295, so the largest rule still applies.
uint32_t TipAmount(std::string_view digits);

// The rule's text with its first "$NICK" replaced by the nick, then its first "$AMOUNT" by the
// amount as the chat wrote it; later occurrences stay.
std::string TipText(std::string text, std::string_view nick, std::string_view amountText);

// The picture to show: the rule's image when it names a file; else "<data folder>/<image>.gif",
// its name matched without regard to letter case (the default pictures are "img0N.gif" while
// rules may name "IMG0N"); else "<data folder>/img01.gif", not checked again.
std::string TipPicture(const std::string& image, const std::string& dataFolder);

// The default picture of every notification, "<data folder>/img01.gif"; N from 1 to 7 gives the
// others.
std::string DefaultTipPicture(const std::string& dataFolder, int number = 1);

}  // namespace kestrava
